export class PortInUseError extends Error {
  constructor(port, what) {
    super(`devstack: port ${port} is already in use (${what})`);
    this.port = port;
  }
}

// Listens on host:port; a taken port becomes a PortInUseError naming the part.
export function listen(server, { host, port, what }) {
  return new Promise((resolve, reject) => {
    const onError = (err) => {
      server.off('listening', onListening);
      reject(err.code === 'EADDRINUSE' ? new PortInUseError(port, what) : err);
    };
    const onListening = () => {
      server.off('error', onError);
      resolve(server);
    };
    server.once('error', onError);
    server.once('listening', onListening);
    server.listen(port, host);
  });
}

export function closeServer(server) {
  return new Promise((resolve) => {
    if (!server.listening) return resolve();
    server.close(() => resolve());
    server.closeAllConnections?.();
  });
}
