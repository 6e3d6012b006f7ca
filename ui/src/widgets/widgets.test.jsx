import { describe, it, expect, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { confirmation } from '../test/shown.js';
import Icon, { ICONS, RowIcon, glyphMask } from './Icon.jsx';
import ProgressBar from './ProgressBar.jsx';
import Sparkline, { sparklinePoints } from './Sparkline.jsx';
import EmptyState from './EmptyState.jsx';
import ConfirmDialog, { confirmItemLine } from './ConfirmDialog.jsx';
import StatusBadge from './StatusBadge.jsx';

describe('Icon', () => {
  it.each([
    ['overview', 'dashboard'], ['storage', 'hard-drive'], ['treemap', 'grid'], ['duplicates', 'copy'],
    ['apps', 'layers'], ['leftovers', 'archive-restore'], ['cache', 'sparkles'], ['downloads', 'download'],
    ['cleanup', 'brush'], ['ram', 'memory'], ['network', 'activity'], ['processes', 'terminal'],
    ['startup', 'power'], ['system', 'info'], ['health', 'shield'], ['history', 'clock'], ['close', 'x'],
    ['alert', 'warning'],
  ])('%s and %s draw the same picture', (name, alias) => {
    expect(ICONS[name]).toBeDefined();
    expect(ICONS[alias]).toBe(ICONS[name]);
  });

  it('draws an unknown name as a circle, with the given size and colour', () => {
    const { container } = render(<Icon name="no-such-icon" size={20} color="red" />);
    const svg = container.querySelector('svg');
    expect(svg.getAttribute('data-icon')).toBe('unknown');
    expect(svg.getAttribute('width')).toBe('20');
    expect(svg.getAttribute('stroke')).toBe('red');
    expect(svg.getAttribute('stroke-width')).toBe('2');
    expect(svg.querySelector('circle')).not.toBeNull();
  });

  it('defaults to 16 px in the current colour', () => {
    const svg = render(<Icon name="search" />).container.querySelector('svg');
    expect(svg.getAttribute('width')).toBe('16');
    expect(svg.getAttribute('stroke')).toBe('currentColor');
  });
});

describe('RowIcon', () => {
  const shapes = (svg) =>
    [...svg.children].map((el) => [el.tagName, [...el.attributes].map((a) => `${a.name}=${a.value}`).sort()]);

  it.each(['copy', 'external', 'file', 'folder', 'trash'])('masks %s with the very shapes the SVG icon draws', (name) => {
    const drawn = render(<Icon name={name} />).container.querySelector('svg');
    const mask = glyphMask(name);
    const text = decodeURIComponent(mask.slice('url("data:image/svg+xml,'.length, -2));
    const masked = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
    expect(masked.getAttribute('viewBox')).toBe(drawn.getAttribute('viewBox'));
    expect(masked.getAttribute('stroke-width')).toBe('2');
    expect(shapes(masked)).toEqual(shapes(drawn));
    expect(shapes(masked).length).toBeGreaterThan(0);
  });

  it('paints in the given colour and size, and falls back to the SVG for other names', () => {
    const { container } = render(
      <>
        <RowIcon name="folder" size={15} color="var(--accent)" />
        <RowIcon name="search" />
      </>,
    );
    const box = container.querySelector('span.row-icon');
    expect(box.dataset.icon).toBe('folder');
    expect(box.getAttribute('aria-hidden')).toBe('true');
    expect(box.style.width).toBe('15px');
    expect(box.style.color).toBe('var(--accent)');
    expect(container.querySelector('svg').getAttribute('data-icon')).toBe('search');
  });
});

describe('ProgressBar', () => {
  it.each([
    [86, 'var(--danger)', '86%', '86%'],
    [71, 'var(--warning)', '71%', '71%'],
    [70, 'var(--accent)', '70%', '70%'],
    [150, 'var(--danger)', '100%', '100%'],
    [-5, 'var(--accent)', '0%', '0%'],
    ['junk', 'var(--accent)', '0%', '0%'],
  ])('%s fills in %s, %s wide, labelled %s', (value, colour, width, label) => {
    const { container } = render(<ProgressBar percentage={value} showLabel label="Disk" />);
    const fill = screen.getByTestId('progress-fill');
    expect(fill.style.background).toBe(colour);
    expect(fill.style.width).toBe(width);
    expect([...container.querySelector('.progress-label').children].map((s) => s.textContent)).toEqual(['Disk', label]);
  });

  it('draws segments in order with their tooltips', () => {
    const { container } = render(
      <ProgressBar
        segments={[
          { name: 'Docs', formatted: '2 GB', percentage: 20.4, color: '#3584e4' },
          { name: 'Other', formatted: '1 GB', percentage: 9.6 },
        ]}
      />,
    );
    const segs = container.querySelectorAll('.progress-segment');
    expect([...segs].map((s) => s.title)).toEqual(['Docs: 2 GB (20%)', 'Other: 1 GB (10%)']);
    expect(segs[0].style.width).toBe('20.4%');
    expect(segs[1].style.background).toBe('var(--accent)');
  });
});

describe('Sparkline', () => {
  it.each([
    ['one value at the left edge', [50], {}, [[0, 25]]],
    ['values equal to min lie 3 px above the bottom', [0, 0], {}, [[0, 47], [240, 47]]],
    ['values at max lie 3 px below the top', [100], {}, [[0, 3]]],
    ['outside the range sticks to an edge', [500, -500], {}, [[0, 0], [240, 50]]],
    ['automatic top of at least 1', [0, 0.5], { max: null }, [[0, 47], [240, 25]]],
    ['automatic range over equal values', [2, 2], { max: null, min: null }, [[0, 3], [240, 3]]],
    ['a zero range counts as 1', [5], { min: 5, max: 5 }, [[0, 47]]],
  ])('%s', (_name, data, opts, points) => {
    const got = sparklinePoints(data, { width: 240, height: 50, min: 0, max: 100, ...opts });
    expect(got.map(([x, y]) => [Math.round(x * 100) / 100, Math.round(y * 100) / 100])).toEqual(points);
  });

  it('shows "No data" for an empty series', () => {
    const { container } = render(<Sparkline data={[]} />);
    expect(container.querySelector('.sparkline-empty').textContent).toBe('No data');
    expect(container.querySelector('svg')).toBeNull();
  });

  it('fills under the line with a gradient named after the colour', () => {
    const { container } = render(<Sparkline data={[1, 2, 3]} color="#10b981" label="RAM" currentValue="40%" />);
    expect(container.querySelector('linearGradient').id).toBe('grad-10b981');
    expect(container.querySelector('svg').getAttribute('preserveAspectRatio')).toBe('none');
    expect([...container.querySelector('.sparkline-label').children].map((s) => s.textContent)).toEqual(['RAM', '40%']);
  });
});

describe('EmptyState', () => {
  it.each([
    ['text and handler', 'Retry', () => {}, true],
    ['text only', 'Retry', undefined, false],
    ['handler only', undefined, () => {}, false],
  ])('action button with %s: %s', (_name, actionText, onAction, shown) => {
    render(<EmptyState title="Nothing" description="Empty" actionText={actionText} onAction={onAction} />);
    expect(screen.queryByRole('button') !== null).toBe(shown);
  });
});

describe('StatusBadge', () => {
  it.each([
    ['safe', 'badge-safe'], ['success', 'badge-safe'], ['review', 'badge-review'], ['warning', 'badge-review'],
    ['danger', 'badge-danger'], ['caution', 'badge-danger'], ['neutral', 'badge-neutral'],
    ['whatever', 'badge-neutral'], [undefined, 'badge-neutral'],
  ])('variant %s takes %s', (variant, cls) => {
    render(<StatusBadge variant={variant}>Label</StatusBadge>);
    expect(screen.getByText('Label').className).toBe(`badge ${cls}`);
  });
});

describe('ConfirmDialog', () => {
  it.each([
    ['a text unchanged', '/home/a', '/home/a'],
    ['a record with readable_size', { name: 'a.iso', readable_size: '4 GB' }, 'a.iso (4 GB)'],
    ['a record with size_readable', { path: '/p', size_readable: '1 KB' }, '/p (1 KB)'],
    ['a record without size', { name: 'x' }, 'x ()'],
  ])('lists %s', (_name, item, text) => {
    expect(confirmItemLine(item).text).toBe(text);
  });

  it('draws nothing while closed', () => {
    const { container } = render(<ConfirmDialog isOpen={false} title="T" />);
    expect(container.firstChild).toBeNull();
  });

  it('shows a danger request with its warning and routes the buttons', () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    const { container } = render(
      <ConfirmDialog isOpen danger isPermanent message="Delete?" items={['a', 'b']} confirmText="Delete"
        onConfirm={onConfirm} onCancel={onCancel} />,
    );
    expect(screen.getByRole('dialog').getAttribute('aria-label')).toBe('Confirm Action');
    expect(confirmation(screen.getByRole('dialog'))).toEqual({ title: 'Confirm Action', message: 'Delete?', items: ['a', 'b'] });
    expect(container.querySelector('.danger-banner').textContent).toBe(
      'Warning: This operation will permanently delete items without using Trash.',
    );
    const confirm = screen.getByText('Delete');
    expect(confirm.className).toContain('btn-danger');
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    fireEvent.click(container.querySelector('.modal-card'));
    expect(onCancel).not.toHaveBeenCalled();
    fireEvent.click(container.querySelector('.modal-backdrop'));
    fireEvent.click(screen.getByText('Cancel'));
    fireEvent.click(screen.getByLabelText('Close'));
    expect(onCancel).toHaveBeenCalledTimes(3);
  });

  it('uses the primary button when not dangerous', () => {
    render(<ConfirmDialog isOpen title="Go" />);
    expect(screen.getByText('Confirm').className).toContain('btn-primary');
    expect(screen.queryByText('Warning:')).toBeNull();
  });
});
