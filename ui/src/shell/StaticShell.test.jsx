import { describe, it, expect, vi } from 'vitest';
import { render } from '@testing-library/react';

vi.mock('../lib/bridge.js', () => ({
  isInsideHost: true,
  invokeCommand: vi.fn(() => new Promise(() => {})),
  listenToEvent: vi.fn(async () => () => {}),
}));

const { default: App } = await import('./App.jsx');
const { shellMarkup } = await import('./StaticShell.jsx');

// The frame drawn into index.html is replaced by the first render: any difference between the
// two shows as a flicker in the window's first second.
describe('the opening frame', () => {
  it('is what the first render draws before any answer', () => {
    const frame = document.createElement('div');
    frame.append(document.createRange().createContextualFragment(shellMarkup()));
    const { container } = render(<App />);
    for (const part of ['.sidebar', '.header']) {
      expect(frame.querySelector(part).outerHTML).toBe(container.querySelector(part).outerHTML);
    }
  });
});
