import { useCallback, useEffect, useState } from 'react';
import Sidebar from './Sidebar.jsx';
import Header from './Header.jsx';
import ToastStack from './ToastStack.jsx';
import { headerFor, viewComponentFor } from './viewTable.js';
import { useKeyboardShortcuts } from './useKeyboardShortcuts.js';
import QuickSearch from '../widgets/QuickSearch.jsx';
import ExportReportDialog from '../widgets/ExportReportDialog.jsx';
import ConfirmDialog from '../widgets/ConfirmDialog.jsx';
import { listenToEvent } from '../lib/bridge.js';
import { getHardwareInfo, getStorageOverview, getSystemInfo } from '../lib/commands.js';
import { recordHistory, setAppState, showToast, useAppStore } from '../lib/store.js';
import { asNumber, asRecord } from '../lib/shape.js';

export default function App() {
  const { appState } = useAppStore();
  const [storageOverview, setStorageOverview] = useState(null);
  const [systemInfo, setSystemInfo] = useState(null);
  const [hardwareInfo, setHardwareInfo] = useState(null);

  // An answer that is not a record counts as none.
  const fetchStorageOverview = useCallback(() => {
    getStorageOverview()
      .then((answer) => setStorageOverview(asRecord(answer)))
      .catch((error) => console.warn('Storage overview fetch failed:', error));
  }, []);

  const fetchSystemData = useCallback(() => {
    Promise.all([getSystemInfo(), getHardwareInfo()])
      .then(([sys, hw]) => {
        setSystemInfo(asRecord(sys));
        setHardwareInfo(asRecord(hw));
      })
      .catch((error) => console.warn('System data fetch error:', error));
  }, []);

  const refresh = useCallback(() => {
    fetchStorageOverview();
    fetchSystemData();
    showToast('Refreshed system overview', 'info');
  }, [fetchStorageOverview, fetchSystemData]);

  useKeyboardShortcuts(refresh);

  useEffect(() => {
    fetchStorageOverview();
    fetchSystemData();
    let unmounted = false;
    const detachers = [];
    const keep = (promise) =>
      promise.then((detach) => {
        if (unmounted) detach();
        else detachers.push(detach);
      });
    keep(
      listenToEvent('scan-progress', (event) => {
        const payload = asRecord(event?.payload);
        if (!payload) return;
        setAppState((s) => ({ ...s, scanProgress: payload, isScanning: !payload.is_complete }));
      }),
    );
    keep(
      listenToEvent('navigate-to', (event) => {
        const target = event?.payload;
        if (typeof target !== 'string' || target === '') return;
        setAppState((s) => ({ ...s, activeTab: target }));
      }),
    );
    return () => {
      unmounted = true;
      for (const detach of detachers) detach();
    };
  }, [fetchStorageOverview, fetchSystemData]);

  const onScanComplete = useCallback(
    (result) => {
      fetchStorageOverview();
      const scan = asRecord(result);
      if (!scan) return;
      const files = asNumber(scan.file_count).toLocaleString();
      recordHistory('scan', `Scanned ${files} files in ${scan.root_path ?? ''}`, 0);
    },
    [fetchStorageOverview],
  );

  const onStartScan = useCallback(() => setAppState({ activeTab: 'storage' }), []);

  const { activeTab, isScanning } = appState;
  const { title, subtitle } = headerFor(activeTab);
  const View = viewComponentFor(activeTab);
  let viewProps = {};
  if (View === viewComponentFor('overview')) viewProps = { storageOverview, onStartScan, isScanning };
  else if (activeTab === 'storage') viewProps = { onScanComplete };

  const confirm = appState.confirmModal;
  const closeConfirm = () => setAppState({ confirmModal: null });

  return (
    <div className="app-container">
      <Sidebar storageOverview={storageOverview} />
      <main className="main-viewport">
        <Header
          title={title}
          subtitle={subtitle}
          onRescan={refresh}
          isScanning={isScanning}
          onOpenExport={() => setAppState({ isExportOpen: true })}
        />
        <div className="content-scroll">
          <View key={activeTab} {...viewProps} />
        </div>
      </main>
      <QuickSearch
        isOpen={appState.isSearchOpen}
        onClose={() => setAppState({ isSearchOpen: false })}
        onNavigate={(id) => setAppState({ activeTab: id })}
      />
      <ExportReportDialog
        isOpen={appState.isExportOpen}
        onClose={() => setAppState({ isExportOpen: false })}
        storageOverview={storageOverview}
        systemInfo={systemInfo}
        hardwareInfo={hardwareInfo}
        lastScanResult={appState.lastScanResult}
      />
      <ConfirmDialog
        isOpen={Boolean(confirm)}
        title={confirm?.title}
        message={confirm?.message}
        items={confirm?.items ?? []}
        danger={Boolean(confirm?.danger)}
        isPermanent={Boolean(confirm?.isPermanent)}
        confirmText={confirm?.confirmText || 'Confirm'}
        onConfirm={() => {
          const action = confirm?.onConfirm;
          try {
            if (typeof action === 'function') action();
          } finally {
            closeConfirm();
          }
        }}
        onCancel={closeConfirm}
      />
      <ToastStack notifications={appState.notifications} />
    </div>
  );
}
