// What the shared widgets show, read back as the texts a user reads, so a test compares what is on
// screen rather than only finding it somewhere in the page.

// Every empty-state panel on the page as [title, description].
export function emptyStates(root = document.body) {
  return [...root.querySelectorAll('.empty-state')].map((panel) => [
    panel.querySelector('.empty-state-title').textContent,
    panel.querySelector('.empty-state-description').textContent,
  ]);
}

// A confirmation dialog as read: its title, its message and the lines of its item list.
export function confirmation(dialog) {
  return {
    title: dialog.querySelector('.modal-title').textContent,
    message: dialog.querySelector('.confirm-message').textContent,
    items: [...dialog.querySelectorAll('.confirm-item')].map((line) => line.textContent),
  };
}
