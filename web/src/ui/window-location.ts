// Whole-window navigation, kept in one place so views and tests can rely on it.
export function assignWindowLocation(url: string): void {
  window.location.assign(url);
}

export function replaceWindowLocation(url: string): void {
  window.location.replace(url);
}

export function reloadWindow(): void {
  window.location.reload();
}
