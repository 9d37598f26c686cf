import { Component, type ErrorInfo, type ReactNode } from 'react';
import { FatalError } from './FatalError';

interface State {
  failed: boolean;
}

export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error('Tovira stopped rendering', error, info.componentStack);
  }

  render() {
    return this.state.failed ? <FatalError /> : this.props.children;
  }
}
