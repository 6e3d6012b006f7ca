import { useEffect, useRef, useState } from 'react';
import Icon from './Icon.jsx';
import Modal from './Modal.jsx';
import { shownName } from '../lib/shownName.js';
import { buildJsonReport, buildMarkdownReport, reportFileName } from '../lib/report.js';

// Hands a generated text to the browser as a file download.
function saveTextFile(name, content) {
  const blob = new Blob([content], { type: 'text/plain;charset=utf-8' });
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.style.display = 'none';
  document.body.appendChild(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
}

// Resolves true only when the clipboard took the text.
async function copyText(content) {
  try {
    if (!navigator.clipboard?.writeText) return false;
    await navigator.clipboard.writeText(content);
    return true;
  } catch {
    return false;
  }
}

export default function ExportReportDialog({ isOpen, onClose, storageOverview, systemInfo, hardwareInfo, lastScanResult }) {
  const [format, setFormat] = useState('markdown');
  const [copied, setCopied] = useState(false);
  const timer = useRef(null);
  useEffect(() => () => clearTimeout(timer.current), []);

  if (!isOpen) return null;

  const data = { storageOverview, systemInfo, hardwareInfo, lastScanResult };
  const report = format === 'json' ? buildJsonReport(data) : buildMarkdownReport(data);

  const onCopy = async () => {
    if (!(await copyText(report))) return;
    setCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), 2000);
  };

  return (
    <Modal className="modal-card export-dialog" label="Export Diagnostic Report" onDismiss={onClose}>
      <div className="modal-head">
        <div className="modal-badge modal-badge-accent">
          <Icon name="export" size={16} />
        </div>
        <div className="modal-title">Export Diagnostic Report</div>
        <button type="button" className="btn-icon" aria-label="Close" onClick={() => onClose?.()}>
          <Icon name="close" size={16} />
        </button>
      </div>
      <div className="modal-body">
        <div className="export-formats">
          <span>Format:</span>
          <button
            type="button"
            className={`btn btn-sm ${format === 'markdown' ? 'btn-primary' : 'btn-secondary'}`}
            onClick={() => setFormat('markdown')}
          >
            Markdown (.md)
          </button>
          <button
            type="button"
            className={`btn btn-sm ${format === 'json' ? 'btn-primary' : 'btn-secondary'}`}
            onClick={() => setFormat('json')}
          >
            JSON (.json)
          </button>
        </div>
        {/* The report quotes names from the last scan: shown with their marks, copied and saved exact. */}
        <textarea className="export-text font-mono" readOnly value={shownName(report)} aria-label="Report" />
      </div>
      <div className="modal-foot export-foot">
        <span className="export-note">Local export only • No data leaves your computer</span>
        <div className="export-actions">
          <button type="button" className="btn btn-secondary" onClick={onCopy}>
            <Icon name={copied ? 'check' : 'copy'} size={14} />
            {copied ? 'Copied' : 'Copy'}
          </button>
          <button type="button" className="btn btn-primary" onClick={() => saveTextFile(reportFileName(format), report)}>
            <Icon name="download" size={14} />
            Save File
          </button>
        </div>
      </div>
    </Modal>
  );
}
