export function InlineLoading({ message }: { message: string }) {
  return (
    <div className="inline-loading" role="status" aria-live="polite">
      <span className="spinner" aria-hidden="true" />
      <span>{message}</span>
    </div>
  );
}
