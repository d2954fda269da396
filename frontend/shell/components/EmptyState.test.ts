import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import EmptyState from './EmptyState.svelte';
import EmptyStateGalleryPage from './EmptyStateGalleryPage.svelte';

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('EmptyState', () => {
  it('shows a description alone', () => {
    const { container } = render(EmptyState, { description: 'Nothing here.' });
    const section = screen.getByRole('status');
    expect(section.classList.contains('empty-state')).toBe(true);
    expect(section.textContent?.trim()).toBe('Nothing here.');
    expect(container.querySelector('h3, button, .empty-state__icon')).toBeNull();
  });

  it('shows no action or hint without a title', () => {
    render(EmptyState, {
      description: 'Nothing here.',
      primaryActionLabel: 'Add',
      primaryActionShortcut: 'Press A',
      onPrimaryAction: () => {},
    });
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.queryByText('Press A')).toBeNull();
  });

  it('shows the hint but no heading or button for an empty title without an action', () => {
    render(EmptyState, { title: '', description: 'd', primaryActionShortcut: 'Press A' });
    expect(screen.queryByRole('heading')).toBeNull();
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByText('Press A')).toBeTruthy();
  });

  it('runs the action from its button', async () => {
    const onPrimaryAction = vi.fn();
    render(EmptyState, {
      title: 'No notes yet',
      description: 'Start a new scratchpad.',
      primaryActionLabel: 'New note',
      primaryActionShortcut: 'Press N to create a new note',
      onPrimaryAction,
    });
    expect(screen.getByRole('heading', { level: 3 }).textContent).toBe('No notes yet');
    await fireEvent.click(screen.getByRole('button', { name: 'New note' }));
    expect(onPrimaryAction).toHaveBeenCalledOnce();
    expect(screen.getByText('Press N to create a new note')).toBeTruthy();
  });
});

describe('EmptyStateGalleryPage', () => {
  it('shows the three examples and logs their actions', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => {});
    render(EmptyStateGalleryPage);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Empty State Gallery');
    expect(
      screen.getAllByRole('heading', { level: 3 }).map((heading) => heading.textContent),
    ).toEqual(['Blissfully quiet', 'No notes yet', 'No results found']);
    await fireEvent.click(screen.getByRole('button', { name: 'Clear search' }));
    expect(info).toHaveBeenCalledWith('[empty-state demo] search clicked');
  });
});
