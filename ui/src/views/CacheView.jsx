// The cache analyzer: the cleanup catalogue in the words of caches.
import CleanupCatalogue from './CleanupView.catalogue.jsx';

const CACHE_WORDS = Object.freeze({
  loadingText: 'Analyzing cache locations and calculating safety risks...',
  empty: {
    icon: 'cache',
    title: 'No Caches Found',
    description: 'Your application caches and temporary storage are clean.',
  },
  confirmTitle: 'Clean Selected Cache Locations',
  confirmMessage: (count, size) =>
    `Are you sure you want to clean ${count} cache location(s) totaling ${size}? Items will be moved to the system Trash.`,
  confirmText: 'Clean Caches',
  successToast: (count, freed) => `Cleaned ${count} cache directories (${freed} freed)`,
  summary: (count) => `Cleaned ${count} cache items`,
  loadFailure: 'Cache scan failed: ',
  cleanupFailure: 'Cache cleanup failed: ',
});

export default function CacheView() {
  return <CleanupCatalogue words={CACHE_WORDS} />;
}
