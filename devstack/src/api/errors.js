export class ApiError extends Error {
  constructor(status, code, message, details) {
    super(message);
    this.status = status;
    this.code = code;
    this.details = details;
  }
}

export const unauthenticated = (message = 'A valid access token is required.') =>
  new ApiError(401, 'UNAUTHENTICATED', message);
export const forbidden = (message = 'You do not have permission to perform this action.') =>
  new ApiError(403, 'FORBIDDEN', message);
export const notFound = (message = 'The requested item was not found.') => new ApiError(404, 'NOT_FOUND', message);
export const invalidInput = (message, details) => new ApiError(400, 'INVALID_INPUT', message, details);
export const pageContentConflict = (message) => new ApiError(409, 'PAGE_CONTENT_CONFLICT', message);
