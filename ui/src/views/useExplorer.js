// The file explorer's data: the folder listed, the location asked for, the filter and order of
// its entries, and the entry waiting for the user's word before it goes to the trash.
import { startTransition, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { deleteFileSafely, listDirectory, openFile } from '../lib/commands.js';
import { showToast } from '../lib/store.js';
import { prepareDateFormat } from '../lib/format.js';
import { asList, asRecord, asText } from '../lib/shape.js';
import { useLatestLoad } from '../lib/useLatestRequest.js';
import { errorText } from '../lib/errorText.js';
import { askBeforeTrashMove } from '../lib/preferences.js';
import { shownName } from '../lib/shownName.js';
import { breadcrumbs, nextSort, visibleEntries, visibleEntriesInSteps } from './ExplorerView.sort.js';

const START_PATH = '/home';

// Listings longer than this are ordered in steps (see useOrderedEntries below).
const ORDER_IN_STEPS_FROM = 20000;
const NO_ENTRIES = [];

// Runs a generator's steps in tasks of their own, as many per task as fit in a few milliseconds,
// so the page keeps drawing frames meanwhile; `done` gets what it returns. Returns the cancel.
function runInSteps(steps, done) {
  let timer = setTimeout(function step() {
    const until = performance.now() + 8;
    for (;;) {
      const next = steps.next();
      if (next.done) {
        timer = null;
        done(next.value);
        return;
      }
      if (performance.now() >= until) break;
    }
    timer = setTimeout(step, 0);
  }, 0);
  return () => {
    if (timer !== null) clearTimeout(timer);
  };
}

// A new listing of many entries is ordered in steps between frames while its rows still read
// as loading (`waiting`); a new filter or order for the listing shown is applied at once.
function useOrderedEntries(listing, filter, sort) {
  const [prepared, setPrepared] = useState(null);
  const waiting = asList(listing?.items).length > ORDER_IN_STEPS_FROM && prepared?.listing !== listing;
  const entries = useMemo(() => {
    if (waiting) return NO_ENTRIES;
    if (prepared && prepared.listing === listing && prepared.filter === filter && prepared.sort === sort) {
      return prepared.entries;
    }
    return visibleEntries(asList(listing?.items), filter, sort.key, sort.ascending);
  }, [listing, filter, sort, waiting, prepared]);
  useEffect(() => {
    if (!waiting) return undefined;
    const steps = (function* order() {
      prepareDateFormat();
      yield;
      return yield* visibleEntriesInSteps(asList(listing?.items), filter, sort.key, sort.ascending);
    })();
    // Drawing the ordered rows lays out the list's 200,000 places and the first rows at once, which
    // held the page for 80-110 ms in one task; as a transition the render yields between its parts.
    return runInSteps(steps, (ordered) =>
      startTransition(() => setPrepared({ listing, filter, sort, entries: ordered })),
    );
  }, [waiting, listing, filter, sort]);
  return { entries, waiting };
}

export function useExplorer() {
  // The location box shows the listed path as the page shows names; while
  // the user has not changed it, the listed path itself is what is asked for.
  const [pathInput, setPathInput] = useState(START_PATH);
  const listedPath = useRef(START_PATH);
  const locationAsked = () => (pathInput === shownName(listedPath.current) ? listedPath.current : pathInput);
  const [listing, setListing] = useState(null);
  const [loading, setLoading] = useState(false);
  const [filter, setFilter] = useState('');
  const [sort, setSort] = useState({ key: 'size', ascending: false });
  const [pending, setPending] = useState(null);
  const removing = useRef(false);
  const run = useLatestLoad(setLoading);

  const load = useCallback(
    (path) => {
      run(
        () => listDirectory(path),
        (answer) => {
          const record = asRecord(answer);
          setListing(record);
          if (record && typeof record.current_path === 'string') {
            listedPath.current = record.current_path;
            setPathInput(shownName(record.current_path));
          }
        },
        'Error reading directory: ',
      );
    },
    [run],
  );

  useEffect(() => {
    load(START_PATH);
  }, [load]);

  const { entries, waiting } = useOrderedEntries(listing, filter, sort);

  const openEntry = useCallback(
    (item) => {
      if (item.is_dir === true) {
        load(item.path);
        return;
      }
      openFile(item.path).catch((error) =>
        showToast(`Could not open item: ${errorText(error)}`, 'danger'),
      );
    },
    [load],
  );

  const removeItem = (item) => {
    if (removing.current) return;
    removing.current = true;
    deleteFileSafely({ path: item.path, permanent: false })
      .then(() => {
        showToast('Item moved to Trash', 'success');
        setPending(null);
        load(locationAsked());
      })
      .catch((error) => {
        showToast(`Operation failed: ${errorText(error)}`, 'danger');
        setPending(null);
      })
      .finally(() => {
        removing.current = false;
      });
  };
  // The rows keep one handler for their whole life (they are memoised); it
  // reaches the latest location through the ref.
  const latestRemove = useRef(removeItem);
  latestRemove.current = removeItem;
  const trashItem = useCallback(
    (item) => askBeforeTrashMove(() => setPending(item), () => latestRemove.current(item)),
    [],
  );

  return {
    pathInput,
    setPathInput,
    filter,
    setFilter,
    sort,
    sortBy: (key) => setSort((s) => nextSort(s, key)),
    loading,
    waiting,
    entries,
    parentPath: asText(listing?.parent_path),
    crumbs: breadcrumbs(listing?.current_path),
    load,
    reloadAsked: () => load(locationAsked()),
    openEntry,
    trashItem,
    pending,
    confirmRemoval: () => {
      if (pending) removeItem(pending);
    },
    cancelRemoval: () => setPending(null),
  };
}
