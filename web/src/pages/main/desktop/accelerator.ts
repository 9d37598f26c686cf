/** The choices the settings card offers, in order; null turns the shortcut off. */
export const SHORTCUT_CHOICES: { value: string; label: string }[] = [
  { value: 'CommandOrControl+Shift+Space', label: 'Ctrl+Shift+Space' },
  { value: 'CommandOrControl+Shift+K', label: 'Ctrl+Shift+K' },
  { value: 'CommandOrControl+Alt+Space', label: 'Ctrl+Alt+Space' },
];

type KeyPress = Pick<KeyboardEvent, 'code' | 'key' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey'>;

export type Recording =
  { accelerator: string } | { waiting: true } | { cancelled: true } | { refused: true };

const NAMED: Record<string, string> = {
  Space: 'Space',
  Enter: 'Enter',
  Tab: 'Tab',
  Backspace: 'Backspace',
  Delete: 'Delete',
  Insert: 'Insert',
  Home: 'Home',
  End: 'End',
  PageUp: 'PageUp',
  PageDown: 'PageDown',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  Minus: '-',
  Equal: '=',
  Comma: ',',
  Period: '.',
  Slash: '/',
  Semicolon: ';',
  Quote: "'",
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Backquote: '`',
};
const MODIFIER_CODES = /^(Control|Shift|Alt|Meta|OS|AltGraph)(Left|Right)?$/;

/**
 * The key of a press as the host's shortcut syntax names it: a letter or digit as the
 * layout gives it (the host grabs keys by symbol), other keys by their position.
 */
function keyName(code: string, key: string): string | null {
  if (/^[a-z0-9]$/i.test(key)) return key.toUpperCase();
  const letter = code.match(/^Key([A-Z])$/);
  if (letter) return letter[1];
  const digit = code.match(/^(?:Digit|Numpad)([0-9])$/);
  if (digit) return digit[1];
  const fn = code.match(/^F([1-9]|1[0-9]|2[0-4])$/);
  if (fn) return code;
  return NAMED[code] ?? null;
}

/**
 * Turns a key press into a shortcut text ("CommandOrControl+Shift+K"). A press of a
 * modifier alone keeps waiting; Escape alone cancels; a key without Ctrl, Alt or Super, or
 * a key the host cannot name, is refused so that plain typing never becomes a shortcut.
 */
export function recordShortcut(press: KeyPress): Recording {
  if (MODIFIER_CODES.test(press.code) || MODIFIER_CODES.test(press.key)) return { waiting: true };
  const modified = press.ctrlKey || press.altKey || press.metaKey;
  if (press.key === 'Escape' && !modified && !press.shiftKey) return { cancelled: true };
  const key = keyName(press.code, press.key);
  if (!key || !modified) return { refused: true };
  const parts = [
    press.ctrlKey && 'CommandOrControl',
    press.altKey && 'Alt',
    press.shiftKey && 'Shift',
    press.metaKey && 'Super',
    key,
  ];
  return { accelerator: parts.filter(Boolean).join('+') };
}

/** How a shortcut text reads on this system. */
export function shortcutLabel(accelerator: string): string {
  return accelerator.replace(/^(CommandOrControl|CmdOrCtrl)\+/, 'Ctrl+');
}
