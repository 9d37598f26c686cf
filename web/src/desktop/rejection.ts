/** The words of a failed host call: the host rejects with its message as a plain string. */
export function rejectionText(error: unknown): string {
  if (typeof error === 'string') return error;
  return error instanceof Error ? error.message : '';
}
