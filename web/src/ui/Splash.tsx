import { Logo } from './Logo';

/** The full-window view shown while a page waits for something it cannot render without. */
export function Splash({ message }: { message: string }) {
  return (
    <div className="splash" role="status" aria-live="polite">
      <Logo height={40} />
      <p className="splash-message">{message}</p>
    </div>
  );
}
