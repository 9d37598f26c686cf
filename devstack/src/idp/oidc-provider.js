// oidc-provider warns on every load that it prefers Node 22; the machines run Node 20,
// where this version was checked to work, so that one line is dropped.
const warn = console.warn;
console.warn = (...args) => {
  if (typeof args[0] === 'string' && args[0].includes('oidc-provider WARNING: Unsupported runtime')) return;
  warn(...args);
};
const oidc = await import('oidc-provider').finally(() => {
  console.warn = warn;
});

export const Provider = oidc.default;
export const { errors } = oidc;
