export class ApiRequestError extends Error {
  readonly status: number;
  readonly code: string;
  readonly requestId?: string;
  readonly details?: unknown;

  constructor(
    status: number,
    code: string,
    message: string,
    requestId?: string,
    details?: unknown,
  ) {
    super(message);
    this.name = 'ApiRequestError';
    this.status = status;
    this.code = code;
    this.requestId = requestId;
    this.details = details;
  }
}

export const NETWORK_ERROR_MESSAGE =
  'Não foi possível conectar à API do Tovira. Verifique se o servidor está em execução.';

export function networkError(): ApiRequestError {
  return new ApiRequestError(0, 'NETWORK', NETWORK_ERROR_MESSAGE);
}

/** An API answer whose shape does not match what the client expects. */
export class ContractError extends Error {
  constructor(what: string, issues: string) {
    super(`A API respondeu em um formato inesperado (${what}): ${issues}`);
    this.name = 'ContractError';
  }
}
