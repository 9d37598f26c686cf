import { useTheme } from './theme';

export function Logo({ onDark = false, height = 32 }: { onDark?: boolean; height?: number }) {
  const { resolvedTheme } = useTheme();
  const dark = onDark || resolvedTheme === 'dark';
  return (
    <img
      className="logo"
      src={dark ? '/brand/tovira-logo-dark.svg' : '/brand/tovira-logo.svg'}
      alt="Tovira"
      height={height}
    />
  );
}
