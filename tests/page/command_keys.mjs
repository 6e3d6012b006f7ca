// The page's calls against the command table. Every key ui/src/lib/commands.js sends must be one
// its command's row declares, every key a row requires must be one the page sends, and each side
// has the other's commands. The back end ignores keys it does not know and applies the default
// of one it does not get, so a typo on either side (`minSizeByte`) would otherwise pass unseen.
//
//   node command_keys.mjs VELMORA_INVOKE COMMANDS_JS
//
// The rows come from `velmora-invoke --commands`; the page's keys from calling every function of
// commands.js with a stand-in for the bridge.
import { execFileSync } from 'node:child_process';
import { register } from 'node:module';
import { pathToFileURL } from 'node:url';

const [invoke, commandsJs] = process.argv.slice(2);
if (!invoke || !commandsJs) {
  console.error('usage: node command_keys.mjs VELMORA_INVOKE COMMANDS_JS');
  process.exit(2);
}

const table = JSON.parse(execFileSync(invoke, ['--commands'], { encoding: 'utf8' }));
const rows = new Map(table.map((row) => [row.name, row.args]));

register('./stand_in_bridge.mjs', import.meta.url);
const page = await import(pathToFileURL(commandsJs).href);
const { sent } = await import('./stand_in_bridge.mjs');

// Whatever a function reads of its argument is there, so a key the page sends only when a value
// is given is sent too.
const anything = new Proxy({}, { get: (_, property) => (typeof property === 'string' ? 'x' : undefined) });

const problems = [];
const called = new Set();
for (const [exported, call] of Object.entries(page)) {
  if (typeof call !== 'function' || typeof call.commandName !== 'string') continue;
  sent.length = 0;
  await call(anything);
  if (sent.length !== 1 || sent[0].name !== call.commandName) {
    problems.push(`${exported} does not send one call of ${call.commandName}`);
    continue;
  }
  const { name, args } = sent[0];
  called.add(name);
  const declared = rows.get(name);
  if (!declared) {
    problems.push(`the page calls ${name} (${exported}), which no row of the table has`);
    continue;
  }
  const keys = Object.keys(args);
  for (const key of keys) {
    if (!declared.some((arg) => arg.key === key)) {
      problems.push(`${name}: the page sends \`${key}\`, which the row does not declare`);
    }
  }
  for (const arg of declared) {
    if (arg.required && !keys.includes(arg.key)) {
      problems.push(`${name}: the row requires \`${arg.key}\`, which the page never sends`);
    }
  }
}
// Commands the page has no use for (none of its views shows them) but velmora-invoke and scripts
// still call; any other row without a page function is a call the page lost.
const NOT_CALLED_BY_THE_PAGE = new Set(['get_mount_points']);
for (const name of rows.keys()) {
  if (!called.has(name) && !NOT_CALLED_BY_THE_PAGE.has(name)) problems.push(`${name}: a row the page has no function for`);
}
for (const name of NOT_CALLED_BY_THE_PAGE) {
  if (called.has(name)) problems.push(`${name}: the page calls it now; take it off the list of commands it does not call`);
}

if (rows.size === 0 || called.size === 0) problems.push('nothing to compare: no rows or no page calls');
if (problems.length > 0) {
  console.error(`${problems.length} mismatch(es) between ui/src/lib/commands.js and the command table:`);
  for (const problem of problems) console.error(`  ${problem}`);
  process.exit(1);
}
console.log(`${called.size} commands: the page sends every required key and no undeclared one`);
