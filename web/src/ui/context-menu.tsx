import {
  type ReactNode,
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
} from 'react';

export interface ContextMenuItem {
  label: string;
  onSelect(): void;
  disabled?: boolean;
}

interface OpenMenu {
  x: number;
  y: number;
  items: ContextMenuItem[];
}

type OpenContextMenu = (menu: OpenMenu) => void;
const ContextMenuContext = createContext<OpenContextMenu | null>(null);

export function useContextMenu(): OpenContextMenu {
  const open = useContext(ContextMenuContext);
  if (!open) throw new Error('useContextMenu must be used inside ContextMenuProvider');
  return open;
}

function Menu({ menu, onClose }: { menu: OpenMenu; onClose(): void }) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    ref.current?.querySelector<HTMLButtonElement>('button:not(:disabled)')?.focus();
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    const onPointer = (event: PointerEvent) =>
      ref.current?.contains(event.target as Node) || onClose();
    window.addEventListener('keydown', onKey);
    window.addEventListener('pointerdown', onPointer);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('pointerdown', onPointer);
    };
  }, [onClose]);

  return (
    <div ref={ref} role="menu" className="context-menu" style={{ left: menu.x, top: menu.y }}>
      {menu.items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          disabled={item.disabled}
          onClick={() => {
            onClose();
            item.onSelect();
          }}
        >
          {item.label}
        </button>
      ))}
    </div>
  );
}

export function ContextMenuProvider({ children }: { children: ReactNode }) {
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const close = useCallback(() => setMenu(null), []);
  const open = useMemo<OpenContextMenu>(() => (next) => setMenu(next), []);
  return (
    <ContextMenuContext.Provider value={open}>
      {children}
      {menu && <Menu menu={menu} onClose={close} />}
    </ContextMenuContext.Provider>
  );
}
