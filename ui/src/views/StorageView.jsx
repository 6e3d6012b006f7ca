import { useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import EmptyState from '../widgets/EmptyState.jsx';
import ScanProgressPanel from './StorageView.progress.jsx';
import ScanResults from './StorageView.results.jsx';
import {
  cancelStorageScan,
  pauseStorageScan,
  resumeStorageScan,
  startStorageScan,
} from '../lib/commands.js';
import { errorText } from '../lib/errorText.js';
import { setAppState, showToast, useAppStore } from '../lib/store.js';
import { asRecord } from '../lib/shape.js';
import { savedExclusions, savedScanDepth } from '../lib/preferences.js';
import { shownName } from '../lib/shownName.js';
import './StorageView.css';

const DEPTH_CHOICES = [
  [5, '5 Levels'],
  [10, '10 Levels'],
  [15, '15 Levels'],
  [25, 'Unlimited (25+)'],
];


function startingProgress(target) {
  return {
    current_path: target,
    files_scanned: 0,
    folders_scanned: 0,
    bytes_scanned: 0,
    progress_percent: 0,
    phase: 'Starting analysis...',
    is_complete: false,
  };
}

export default function StorageView({ onScanComplete }) {
  const { appState } = useAppStore();
  const { isScanning, isScanPaused, scanProgress, lastScanResult } = appState;
  const [target, setTarget] = useState('/home');
  const [scanHidden, setScanHidden] = useState(false);
  // The settings' depth is where the choice starts; it can still be changed
  // for one scan here.
  const [depth, setDepth] = useState(savedScanDepth);
  const [error, setError] = useState(null);

  const startScan = async () => {
    setError(null);
    setAppState({ isScanning: true, isScanPaused: false, scanProgress: startingProgress(target) });
    let answer;
    try {
      answer = await startStorageScan({
        targetPath: target,
        maxDepth: depth,
        scanHidden,
        excludedPaths: savedExclusions(),
      });
    } catch (failure) {
      setError(errorText(failure, 'Scan failed'));
      setAppState({ isScanning: false });
      return;
    }
    const result = asRecord(answer);
    if (!result) {
      // No result record is no completed scan, whatever the call said.
      setError('Scan failed');
      setAppState({ isScanning: false });
      return;
    }
    setAppState({ isScanning: false, lastScanResult: result });
    if (onScanComplete) onScanComplete(result);
    showToast('Storage scan completed successfully', 'success');
  };

  // The store follows the back end: a control changes the view only once its
  // command has answered.
  const control = (command, update, after) => async () => {
    try {
      await command();
    } catch (failure) {
      console.warn(`Scan control '${command.commandName}' failed:`, failure);
      return;
    }
    setAppState(update);
    if (after) after();
  };
  const pause = control(pauseStorageScan, { isScanPaused: true });
  const resume = control(resumeStorageScan, { isScanPaused: false });
  const cancel = control(cancelStorageScan, { isScanning: false, isScanPaused: false }, () =>
    showToast('Scan cancelled', 'info'),
  );

  let body;
  if (isScanning) {
    body = (
      <div className="card">
        <ScanProgressPanel
          progress={scanProgress}
          isPaused={isScanPaused}
          onPause={pause}
          onResume={resume}
          onCancel={cancel}
        />
      </div>
    );
  } else if (asRecord(lastScanResult)) {
    body = <ScanResults result={lastScanResult} />;
  } else {
    body = (
      <EmptyState
        icon="storage"
        title="No Storage Scan Performed Yet"
        description="Click 'Start Scan' above to analyze your drive and see detailed file size distributions, largest folders, and space usage."
        actionText="Run Initial Scan"
        onAction={startScan}
      />
    );
  }

  return (
    <div className="sv-view">
      <div className="card sv-controls">
        <label className="sv-field">
          <span className="sv-label">Target Location:</span>
          <input
            type="text"
            className="font-mono sv-target"
            value={target}
            disabled={isScanning}
            spellCheck={false}
            onChange={(e) => setTarget(e.target.value)}
          />
        </label>
        <label className="sv-check">
          <input
            type="checkbox"
            checked={scanHidden}
            disabled={isScanning}
            onChange={(e) => setScanHidden(e.target.checked)}
          />
          Scan Hidden Files
        </label>
        <label className="sv-field">
          <span className="sv-label">Depth:</span>
          <select value={depth} disabled={isScanning} onChange={(e) => setDepth(Number(e.target.value))}>
            {DEPTH_CHOICES.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <button type="button" className="btn btn-primary" disabled={isScanning} onClick={startScan}>
          <Icon name="storage" size={14} />
          {isScanning ? 'Scanning...' : 'Start Scan'}
        </button>
      </div>

      {error && (
        <div className="sv-banner" role="alert">
          <Icon name="alert" size={16} />
          <span>{shownName(error)}</span>
        </div>
      )}

      {body}
    </div>
  );
}
