import { startTransition } from 'react';
import { createRoot } from 'react-dom/client';
import './fonts.css';
import './styles.css';
import './lib/store.js';
import App from './shell/App.jsx';
import { showHostNotices } from './lib/hostNotices.js';
import { warmFonts } from './lib/fontWarmup.js';

const root = createRoot(document.getElementById('root'));
startTransition(() => root.render(<App />));
showHostNotices();
warmFonts({ delay: 1000, spacing: 10 });
