import { createRoot } from 'react-dom/client';
import './fonts.css';
import './styles.css';
import './lib/store.js';
import App from './shell/App.jsx';
import { warmFonts } from './lib/fontWarmup.js';

createRoot(document.getElementById('root')).render(<App />);
warmFonts({ delay: 1000, spacing: 10 });
