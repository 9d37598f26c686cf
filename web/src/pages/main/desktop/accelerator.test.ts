import { describe, expect, it } from 'vitest';
import { recordShortcut, shortcutLabel } from './accelerator';

const press = (code: string, key: string, mods: string[] = []) => ({
  code,
  key,
  ctrlKey: mods.includes('ctrl'),
  altKey: mods.includes('alt'),
  shiftKey: mods.includes('shift'),
  metaKey: mods.includes('meta'),
});

describe('recording a shortcut', () => {
  it.each([
    [press('KeyK', 'K', ['ctrl', 'shift']), { accelerator: 'CommandOrControl+Shift+K' }],
    [press('Space', ' ', ['ctrl', 'alt']), { accelerator: 'CommandOrControl+Alt+Space' }],
    [press('KeyQ', 'a', ['meta']), { accelerator: 'Super+A' }],
    [press('Digit1', '!', ['alt', 'shift']), { accelerator: 'Alt+Shift+1' }],
    [press('F12', 'F12', ['ctrl']), { accelerator: 'CommandOrControl+F12' }],
    [
      press('ArrowUp', 'ArrowUp', ['ctrl', 'alt', 'shift', 'meta']),
      { accelerator: 'CommandOrControl+Alt+Shift+Super+Up' },
    ],
    [press('Slash', ':', ['ctrl']), { accelerator: 'CommandOrControl+/' }],
    [press('ControlLeft', 'Control', ['ctrl']), { waiting: true }],
    [press('ShiftRight', 'Shift', ['ctrl', 'shift']), { waiting: true }],
    [press('Escape', 'Escape'), { cancelled: true }],
    [press('Escape', 'Escape', ['ctrl']), { refused: true }],
    [press('KeyK', 'k'), { refused: true }],
    [press('KeyK', 'K', ['shift']), { refused: true }],
    [press('IntlRo', 'ろ', ['ctrl']), { refused: true }],
  ])('%j records %j', (event, expected) => {
    expect(recordShortcut(event)).toEqual(expected);
  });

  it.each([
    ['CommandOrControl+Shift+Space', 'Ctrl+Shift+Space'],
    ['Super+Q', 'Super+Q'],
  ])('%s reads %s', (accelerator, label) => {
    expect(shortcutLabel(accelerator)).toBe(label);
  });
});
