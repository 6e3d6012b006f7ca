import { createRoot } from 'react-dom/client';
import './fonts.css';
import './styles.css';
import './lib/store.js';
import App from './shell/App.jsx';
import { showHostNotices } from './lib/hostNotices.js';
import { warmFonts } from './lib/fontWarmup.js';

createRoot(document.getElementById('root')).render(<App />);
showHostNotices();
warmFonts({ delay: 1000, spacing: 10 });
