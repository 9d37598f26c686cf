export const ADMIN_HEADER = 'x-devstack-admin';

// The admin switches change the running stack for everyone using it. A request with a custom
// header is never "simple": a browser asks first (a preflight the stack never grants), so a web
// page open on this machine cannot flip a switch with a form or a no-cors fetch.
export function requireAdminHeader(req, res, next) {
  if (req.get(ADMIN_HEADER) === '1') {
    next();
    return;
  }
  res.status(403).json({ error: `a switch needs the header "${ADMIN_HEADER}: 1"` });
}
