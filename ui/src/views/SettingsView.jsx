import { useState } from 'react';
import Icon from '../widgets/Icon.jsx';
import { writeStored } from '../lib/storage.js';
import { DEPTH_OPTIONS, PREFERENCES, readForm } from '../lib/preferences.js';
import { setAppState, showToast, useAppStore } from '../lib/store.js';
import './SettingsView.css';

const PRIVACY_POINTS = [
  'No files, metrics, or telemetry are ever uploaded anywhere.',
  'No cloud backend or remote server dependency.',
  'No user account or login required.',
  'No background telemetry or analytics trackers.',
  'No advertising or third-party SDKs.',
];

function defaultForm() {
  return {
    confirm: true,
    useTrash: true,
    excluded: PREFERENCES.excluded.initial,
    maxDepth: PREFERENCES.maxDepth.initial,
  };
}

function clearAllStorage() {
  try {
    window.localStorage.clear();
  } catch {
    // Nothing stored can be cleared.
  }
}

function ToggleRow({ title, note, checked, onChange }) {
  return (
    <label className="st-row">
      <span className="st-row-text">
        <span className="st-row-title">{title}</span>
        <span className="st-row-note">{note}</span>
      </span>
      <input type="checkbox" checked={checked} onChange={(e) => onChange(e.target.checked)} />
    </label>
  );
}

export default function SettingsView() {
  const { appState } = useAppStore();
  const [form, setForm] = useState(readForm);
  const set = (field) => (value) => setForm((f) => ({ ...f, [field]: value }));

  const save = () => {
    const written = [
      writeStored(PREFERENCES.confirm.key, String(form.confirm)),
      writeStored(PREFERENCES.useTrash.key, String(form.useTrash)),
      writeStored(PREFERENCES.excluded.key, form.excluded),
      writeStored(PREFERENCES.maxDepth.key, form.maxDepth),
    ];
    if (written.every(Boolean)) showToast('Settings saved successfully', 'success');
    else showToast('Settings could not be saved: local storage refused the write', 'danger');
  };

  const reset = () => {
    clearAllStorage();
    setAppState({ theme: 'dark' });
    setForm(defaultForm());
    showToast('Settings reset to defaults', 'info');
  };

  const themeButton = (theme, icon, label) => (
    <button
      type="button"
      className={`btn ${appState.theme === theme ? 'btn-primary' : 'btn-secondary'}`}
      onClick={() => setAppState({ theme })}
    >
      <Icon name={icon} size={14} />
      {label}
    </button>
  );

  return (
    <div className="st-view">
      <section className="card st-section">
        <div className="st-section-title">General Preferences</div>
        <ToggleRow
          title="Always Require Confirmation"
          note="Show confirmation dialog before trashing or cleaning files."
          checked={form.confirm}
          onChange={set('confirm')}
        />
        <ToggleRow
          title="Always Move to Trash Instead of Deleting"
          note="Protect against accidental loss by using FreeDesktop Trash."
          checked={form.useTrash}
          onChange={set('useTrash')}
        />
      </section>

      <section className="card st-section">
        <div className="st-section-title">Appearance</div>
        <div className="st-themes">
          {themeButton('dark', 'moon', 'Dark Mode (Default)')}
          {themeButton('light', 'sun', 'Light Mode')}
        </div>
      </section>

      <section className="card st-section">
        <div className="st-section-title">Scanning &amp; Filesystem Rules</div>
        <label className="st-field">
          <span className="st-field-label">Default Excluded Paths (Comma-separated)</span>
          <input
            type="text"
            className="font-mono"
            value={form.excluded}
            spellCheck={false}
            onChange={(e) => set('excluded')(e.target.value)}
          />
        </label>
        <label className="st-field">
          <span className="st-field-label">Default Scan Depth Limit</span>
          <select value={form.maxDepth} onChange={(e) => set('maxDepth')(e.target.value)}>
            {DEPTH_OPTIONS.map(([value, label]) => (
              <option key={value} value={value}>
                {label}
              </option>
            ))}
          </select>
        </label>
      </section>

      <section className="card st-section">
        <div className="st-section-title st-privacy-title">
          <Icon name="shield" size={16} color="var(--success)" />
          Privacy &amp; Offline Integrity
        </div>
        <p className="st-privacy-lead">
          <b>Velmora processes 100% of your data locally on your computer.</b>
        </p>
        <ul className="st-privacy-list">
          {PRIVACY_POINTS.map((point) => (
            <li key={point}>{point}</li>
          ))}
        </ul>
      </section>

      <div className="st-foot">
        <button type="button" className="btn btn-secondary btn-sm" onClick={reset}>
          Reset to Defaults
        </button>
        <button type="button" className="btn btn-primary" onClick={save}>
          Save Preferences
        </button>
      </div>
    </div>
  );
}
