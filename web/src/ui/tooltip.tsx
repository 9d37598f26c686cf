import {
  type ReactElement,
  type ReactNode,
  cloneElement,
  createContext,
  useContext,
  useEffect,
  useId,
  useRef,
  useState,
} from 'react';

const TooltipDelay = createContext(300);

export function TooltipProvider({
  delayMs = 300,
  children,
}: {
  delayMs?: number;
  children: ReactNode;
}) {
  return <TooltipDelay.Provider value={delayMs}>{children}</TooltipDelay.Provider>;
}

type Trigger = ReactElement<{
  'aria-describedby'?: string;
  onMouseEnter?: () => void;
  onMouseLeave?: () => void;
  onFocus?: () => void;
  onBlur?: () => void;
}>;

/** A short label shown after the provider's delay on hover or keyboard focus. */
export function Tooltip({ label, children }: { label: string; children: Trigger }) {
  const delay = useContext(TooltipDelay);
  const id = useId();
  const [open, setOpen] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const show = () => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setOpen(true), delay);
  };
  const hide = () => {
    window.clearTimeout(timer.current);
    setOpen(false);
  };

  return (
    <span className="tooltip-anchor">
      {cloneElement(children, {
        'aria-describedby': open ? id : undefined,
        onMouseEnter: show,
        onMouseLeave: hide,
        onFocus: show,
        onBlur: hide,
      })}
      {open && (
        <span id={id} role="tooltip" className="tooltip">
          {label}
        </span>
      )}
    </span>
  );
}
