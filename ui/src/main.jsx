import { createRoot } from 'react-dom/client';
import './styles.css';

function App() {
  return (
    <div className="app-container">
      <main className="main-viewport">
        <div className="content-scroll">Velmora</div>
      </main>
    </div>
  );
}

createRoot(document.getElementById('root')).render(<App />);
