type Cleanup = () => void;

function createRegistry() {
  const entries = new Set<Cleanup>();
  return {
    add(cleanup: Cleanup): () => void {
      entries.add(cleanup);
      return () => entries.delete(cleanup);
    },
    runAll(): void {
      for (const cleanup of [...entries]) {
        entries.delete(cleanup);
        try {
          cleanup();
        } catch {
          // One failing cleanup must not keep the others from running.
        }
      }
    },
  };
}

// Real-time collaboration connections and image loads register here so that
// signing out can end them; the editors that open them arrive later.
const collaborationConnections = createRegistry();
const imageLoads = createRegistry();

export const registerCollaborationConnection = collaborationConnections.add;
export const closeCollaborationConnections = collaborationConnections.runAll;
export const registerImageLoad = imageLoads.add;
export const cancelImageLoads = imageLoads.runAll;
