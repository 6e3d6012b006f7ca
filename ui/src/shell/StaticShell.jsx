import { renderToStaticMarkup } from 'react-dom/server';
import Sidebar from './Sidebar.jsx';
import Header from './Header.jsx';
import { headerFor } from './viewTable.js';

const nothing = () => {};

// The frame the page opens on: the sidebar and the overview's header, as the first render draws
// them before any answer has come. Written into index.html at build time, so the window shows it
// as soon as the style sheet is read instead of once the script has been parsed and run; the
// first render then replaces it with the same markup. Until then the frame is inert (a click there
// would find no handler) and marked, so a script driving the page can tell it from the live one.
export function shellMarkup() {
  const { title, subtitle } = headerFor('overview');
  return renderToStaticMarkup(
    <div className="app-container" data-shell="" inert="">
      <Sidebar storageOverview={null} />
      <main className="main-viewport">
        <Header title={title} subtitle={subtitle} onRescan={nothing} isScanning={false} onOpenExport={nothing} />
        <div className="content-scroll" />
      </main>
    </div>,
  );
}
