// The cleanup center: the whole cleanup catalogue with "Select Safe Items".
import CleanupCatalogue from './CleanupView.catalogue.jsx';

const CLEANUP_WORDS = Object.freeze({
  loadingText: 'Scanning potential cleanup targets across your system...',
  empty: {
    icon: 'cleanup',
    title: 'System is Completely Clean',
    description: 'No temporary files, old caches, or reclaimable items were found.',
  },
  confirmTitle: 'Review and Confirm Cleanup',
  confirmMessage: (count, size) =>
    `You are about to clean ${count} selected item(s) freeing approximately ${size}. All items will be safely moved to the system Trash.`,
  confirmText: 'Perform Safe Cleanup',
  successToast: (count, freed) => `Cleaned ${count} item(s) (${freed} freed)`,
  summary: (count) => `System cleanup removed ${count} items`,
  loadFailure: 'Scan failed: ',
  cleanupFailure: 'Cleanup failed: ',
});

export default function CleanupView() {
  return <CleanupCatalogue words={CLEANUP_WORDS} hub />;
}
