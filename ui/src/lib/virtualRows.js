// Long lists draw only the rows near the visible part of the page. The rows stay in the normal
// flow of their list (table rows in their table, cards in their column) and the page keeps its one
// scrolling area: the space of the rows that are not drawn is held by one spacer before and one
// after the drawn ones, so the scroll bar, the headers and everything around the list look as they
// would with every row drawn.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { measureElement, observeElementRect, useVirtualizer } from '@tanstack/react-virtual';

// The height taken for the scrolling area when the page has no layout at all, as in a test's DOM
// where every size reads 0: the list then still draws one window of rows, as the window would, and
// never all of them.
const HEIGHT_WITHOUT_LAYOUT = 1000;

// Rows drawn beyond each edge of the visible part: enough that keyboard focus moving row by row
// always finds the next row drawn (the browser then scrolls it into view and the window follows).
const OVERSCAN = 10;

function scrollerOf(node) {
  if (!node) return null;
  return node.closest('.content-scroll') ?? document.scrollingElement ?? document.documentElement;
}

// Where the list starts inside the scrolled content of its scrolling area; null when the page has
// no layout to tell (the list reads 0 tall, as in a test's DOM or with no rows).
function offsetInScroller(list, scroller) {
  const box = list.getBoundingClientRect();
  if (box.height === 0) return null;
  const top = box.top;
  if (scroller === document.scrollingElement || scroller === document.documentElement) {
    return top + (window.scrollY || 0);
  }
  return top - scroller.getBoundingClientRect().top - (scroller.clientTop || 0) + scroller.scrollTop;
}

// `count` rows. Rows of one height (`rowHeight`, the height they have before one is drawn) are
// measured once, on the first one drawn: a list of 200,000 rows measured row by row would lay out
// its positions again at every newly drawn row. Rows of varied heights (`estimateSize(index)`)
// are each measured when drawn; `getItemKey` names them for the size cache. Returns the ref for
// the element that holds the rows, the rows to draw ({ index, key }), the heights of the spacers
// before and after them, and `measure`, the ref callback each drawn row needs (with its index in
// a data-index attribute).
//
// With `recycle`, the keys name places in the drawn window rather than rows: a row that scrolls out
// hands its elements to the one that scrolls in, which then only changes what differs, where keys
// by row would tear the row down and build a new one (with its icons) at every step of a scroll. A
// row keeps its key as long as it stays drawn. A row handed on to another entry while it holds the
// keyboard focus drops it (useHandOver), as a row torn down would.
export function useVirtualRows({
  count,
  rowHeight,
  estimateSize,
  getItemKey,
  overscan = OVERSCAN,
  gap = 0,
  recycle = false,
}) {
  const listRef = useRef(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  const uniform = rowHeight !== undefined;
  const measuredHeight = useRef(null);
  const sizeOf = uniform ? () => measuredHeight.current ?? rowHeight : estimateSize;

  const virtualizer = useVirtualizer({
    count,
    estimateSize: sizeOf,
    getItemKey,
    overscan,
    gap,
    scrollMargin,
    getScrollElement: () => scrollerOf(listRef.current),
    observeElementRect: (instance, report) =>
      observeElementRect(instance, (rect) =>
        report(rect.height > 0 ? rect : { width: rect.width, height: HEIGHT_WITHOUT_LAYOUT }),
      ),
    // A row that reads 0 tall has no layout (a test's DOM): it keeps its estimate.
    measureElement: (element, entry, instance) => {
      const size = measureElement(element, entry, instance);
      return size > 0 ? size : sizeOf(instance.indexFromElement(element));
    },
  });

  const measureOnce = useCallback(
    (node) => {
      if (!node || measuredHeight.current !== null) return;
      const height = node.getBoundingClientRect().height;
      if (!(height > 0)) return;
      measuredHeight.current = height;
      if (height !== rowHeight) virtualizer.measure();
    },
    [virtualizer, rowHeight],
  );

  // Whatever sits above the list (toolbars, crumbs, banners) sets where it starts in the scrolled
  // content; the virtualizer needs that offset to know which rows the visible part shows. It is
  // read when the list changes and when the window is resized, not at every scroll: reading it
  // forces a layout, and the rows drawn beyond each edge absorb a few pixels of drift.
  const readMargin = useCallback(() => {
    const list = listRef.current;
    const scroller = scrollerOf(list);
    if (!list || !scroller) return;
    const offset = offsetInScroller(list, scroller);
    if (offset !== null) setScrollMargin(Math.round(offset));
  }, []);
  useLayoutEffect(readMargin, [readMargin, count]);
  useEffect(() => {
    window.addEventListener('resize', readMargin);
    return () => window.removeEventListener('resize', readMargin);
  }, [readMargin]);

  // Places in the window: at least as many as rows drawn at once, so the rows of one contiguous
  // window all have different places (index modulo places) and keep them while they stay drawn.
  const places = useRef(0);
  let items = virtualizer.getVirtualItems();
  if (recycle) {
    // Room for the rows beyond both edges from the start, so that the first scroll from the top
    // does not change every key.
    if (items.length > places.current) places.current = items.length + overscan;
    const n = places.current;
    items = items.map((item) => ({ ...item, key: item.index % n }));
  }

  const total = virtualizer.getTotalSize();
  const before = items.length > 0 ? Math.max(0, items[0].start - scrollMargin) : 0;
  const after = items.length > 0 ? Math.max(0, total - (items[items.length - 1].end - scrollMargin)) : 0;
  return { listRef, items, before, after, measure: uniform ? measureOnce : virtualizer.measureElement, virtualizer };
}

// For a row of a list with `recycle`: a ref for its element, which gives up the keyboard focus when
// the row is handed on to another entry (`index` changes) rather than carry it over to that entry.
export function useHandOver(index) {
  const row = useRef(null);
  const shown = useRef(index);
  useLayoutEffect(() => {
    if (shown.current === index) return;
    shown.current = index;
    const active = typeof document === 'undefined' ? null : document.activeElement;
    if (active && row.current?.contains(active)) active.blur();
  }, [index]);
  return row;
}
