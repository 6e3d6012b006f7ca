import { readFileSync } from 'node:fs';
import { join } from 'node:path';

// The host's two page modules, kept under readable names in ui/host-modules,
// and the paths the window serves them at. The paths are fixed: the embedded
// asset table, the page's bridge and the window tests name them.
export const HOST_MODULES = [
  { url: '/assets/core-DhEqZVGG.js', source: 'core.js' },
  { url: '/assets/event-CNdo2oXa.js', source: 'event.js' },
];

// Writes the modules into the build under their served paths, byte for byte,
// and serves them there during development.
export function hostModules(sourceDir) {
  const read = (module) => readFileSync(join(sourceDir, module.source));
  return {
    name: 'velmora-host-modules',
    generateBundle() {
      for (const module of HOST_MODULES) {
        this.emitFile({ type: 'asset', fileName: module.url.slice(1), source: read(module) });
      }
    },
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const module = HOST_MODULES.find((m) => m.url === req.url);
        if (!module) return next();
        res.setHeader('Content-Type', 'text/javascript');
        res.end(read(module));
      });
    },
  };
}
