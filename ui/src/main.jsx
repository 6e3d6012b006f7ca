import { createRoot } from 'react-dom/client';
import './styles.css';
import './lib/store.js';
import App from './shell/App.jsx';

createRoot(document.getElementById('root')).render(<App />);
