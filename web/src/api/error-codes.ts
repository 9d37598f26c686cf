import type { Language } from '../i18n/languages';

// Texts shown for the workspace API's error codes, in every language.
export const ERROR_CODE_TEXTS = {
  NETWORK: {
    'pt-BR': 'Sem conexão com o servidor. Verifique sua rede e tente novamente.',
    en: 'Could not reach the server. Check your connection and try again.',
    es: 'Sin conexión con el servidor. Verifica tu red e inténtalo de nuevo.',
  },
  INVALID_INPUT: {
    'pt-BR': 'Alguns dados enviados não são válidos. Revise e tente novamente.',
    en: 'Some of the data sent is not valid. Review it and try again.',
    es: 'Algunos datos enviados no son válidos. Revísalos e inténtalo de nuevo.',
  },
  INVALID_JSON: {
    'pt-BR': 'A requisição enviada não pôde ser lida.',
    en: 'The request could not be read.',
    es: 'No se pudo leer la solicitud enviada.',
  },
  INVALID_PARENT: {
    'pt-BR': 'O local escolhido não pode receber este item.',
    en: 'The chosen location cannot hold this item.',
    es: 'La ubicación elegida no puede contener este elemento.',
  },
  INVALID_ORDER: {
    'pt-BR': 'A nova ordem dos itens não é válida.',
    en: 'The new order of the items is not valid.',
    es: 'El nuevo orden de los elementos no es válido.',
  },
  PARENT_DELETED: {
    'pt-BR': 'O item pai está na lixeira. Restaure-o antes de continuar.',
    en: 'The parent item is in the trash. Restore it before continuing.',
    es: 'El elemento padre está en la papelera. Restáuralo antes de continuar.',
  },
  UNAUTHENTICATED: {
    'pt-BR': 'Sua sessão expirou. Entre novamente para continuar.',
    en: 'Your session expired. Sign in again to continue.',
    es: 'Tu sesión expiró. Inicia sesión nuevamente para continuar.',
  },
  FORBIDDEN: {
    'pt-BR': 'Você não tem permissão para realizar esta ação.',
    en: 'You do not have permission to perform this action.',
    es: 'No tienes permiso para realizar esta acción.',
  },
  NOT_FOUND: {
    'pt-BR': 'O item solicitado não foi encontrado.',
    en: 'The requested item was not found.',
    es: 'No se encontró el elemento solicitado.',
  },
  VERSION_CONFLICT: {
    'pt-BR': 'Este item foi alterado por outra pessoa. Recarregue e tente novamente.',
    en: 'This item was changed by someone else. Reload and try again.',
    es: 'Otra persona modificó este elemento. Recarga e inténtalo de nuevo.',
  },
  CYCLE: {
    'pt-BR': 'Um item não pode ser movido para dentro dele mesmo.',
    en: 'An item cannot be moved inside itself.',
    es: 'Un elemento no puede moverse dentro de sí mismo.',
  },
  HAS_CHILDREN: {
    'pt-BR': 'Este item tem subitens. Mova ou exclua os subitens primeiro.',
    en: 'This item has sub-items. Move or delete them first.',
    es: 'Este elemento tiene subelementos. Muévelos o elimínalos primero.',
  },
  LAST_OWNER: {
    'pt-BR': 'O espaço precisa de pelo menos um proprietário.',
    en: 'The space needs at least one owner.',
    es: 'El espacio necesita al menos un propietario.',
  },
  MEMBER_EXISTS: {
    'pt-BR': 'Esta pessoa já é membro do espaço.',
    en: 'This person is already a member of the space.',
    es: 'Esta persona ya es miembro del espacio.',
  },
  MEMBER_NOT_FOUND: {
    'pt-BR': 'Membro não encontrado neste espaço.',
    en: 'Member not found in this space.',
    es: 'No se encontró el miembro en este espacio.',
  },
  USER_NOT_FOUND: {
    'pt-BR': 'Usuário não encontrado.',
    en: 'User not found.',
    es: 'No se encontró el usuario.',
  },
  ACL_VERSION_CONFLICT: {
    'pt-BR': 'As permissões foram alteradas em outra sessão. Recarregue e tente novamente.',
    en: 'Permissions were changed in another session. Reload and try again.',
    es: 'Los permisos se cambiaron en otra sesión. Recarga e inténtalo de nuevo.',
  },
  INVALID_GRANT: {
    'pt-BR': 'A autorização não é válida ou expirou. Entre novamente.',
    en: 'The authorization is invalid or expired. Sign in again.',
    es: 'La autorización no es válida o expiró. Inicia sesión nuevamente.',
  },
  TICKET_INVALID: {
    'pt-BR': 'A conexão de colaboração não pôde ser autorizada.',
    en: 'The collaboration connection could not be authorized.',
    es: 'No se pudo autorizar la conexión de colaboración.',
  },
  TICKET_EXPIRED: {
    'pt-BR': 'A autorização de colaboração expirou. Recarregue a página.',
    en: 'The collaboration authorization expired. Reload the page.',
    es: 'La autorización de colaboración expiró. Recarga la página.',
  },
  IDENTITY_UNAVAILABLE: {
    'pt-BR': 'O serviço de login está indisponível no momento. Tente novamente em instantes.',
    en: 'The sign-in service is unavailable right now. Try again shortly.',
    es: 'El servicio de inicio de sesión no está disponible ahora. Inténtalo de nuevo en unos instantes.',
  },
  BILLING_UNAVAILABLE: {
    'pt-BR': 'O serviço de cobrança está indisponível no momento.',
    en: 'The billing service is unavailable right now.',
    es: 'El servicio de facturación no está disponible ahora.',
  },
  BILLING_ALREADY_SUBSCRIBED: {
    'pt-BR': 'Esta conta já tem uma assinatura ativa.',
    en: 'This account already has an active subscription.',
    es: 'Esta cuenta ya tiene una suscripción activa.',
  },
  STALE_BASE: {
    'pt-BR': 'O conteúdo mudou desde que você começou a editar. Recarregue para continuar.',
    en: 'The content changed since you started editing. Reload to continue.',
    es: 'El contenido cambió desde que empezaste a editar. Recarga para continuar.',
  },
  STALE_SNAPSHOT: {
    'pt-BR': 'A versão salva está desatualizada. Recarregue a página.',
    en: 'The saved version is out of date. Reload the page.',
    es: 'La versión guardada está desactualizada. Recarga la página.',
  },
  STALE_OWNER: {
    'pt-BR': 'Outra sessão assumiu a edição deste item. Recarregue para continuar.',
    en: 'Another session took over editing this item. Reload to continue.',
    es: 'Otra sesión tomó la edición de este elemento. Recarga para continuar.',
  },
  BATCH_CONFLICT: {
    'pt-BR': 'Algumas alterações entraram em conflito e não foram salvas.',
    en: 'Some changes conflicted and were not saved.',
    es: 'Algunos cambios entraron en conflicto y no se guardaron.',
  },
  PAGE_CONTENT_CONFLICT: {
    'pt-BR': 'Esta página foi atualizada em outra sessão. Revise ou recarregue.',
    en: 'This page was updated in another session. Review or reload.',
    es: 'Esta página se actualizó en otra sesión. Revisa o recarga.',
  },
  INVALID_CONTENT: {
    'pt-BR': 'O conteúdo enviado não é válido.',
    en: 'The content sent is not valid.',
    es: 'El contenido enviado no es válido.',
  },
  CONTENT_TOO_LARGE: {
    'pt-BR': 'O conteúdo é grande demais para ser salvo.',
    en: 'The content is too large to save.',
    es: 'El contenido es demasiado grande para guardarse.',
  },
  CONTENT_ENGINE_UNSUPPORTED: {
    'pt-BR': 'Este formato de conteúdo não é suportado.',
    en: 'This content format is not supported.',
    es: 'Este formato de contenido no es compatible.',
  },
  INVALID_SEQUENCE: {
    'pt-BR': 'As alterações chegaram fora de ordem. Recarregue a página.',
    en: 'The changes arrived out of order. Reload the page.',
    es: 'Los cambios llegaron fuera de orden. Recarga la página.',
  },
  PAYLOAD_TOO_LARGE: {
    'pt-BR': 'A requisição é grande demais.',
    en: 'The request is too large.',
    es: 'La solicitud es demasiado grande.',
  },
  ORIGIN: {
    'pt-BR': 'Origem da requisição não permitida.',
    en: 'The request origin is not allowed.',
    es: 'Origen de la solicitud no permitido.',
  },
  RATE_LIMITED: {
    'pt-BR': 'Muitas tentativas em sequência. Aguarde alguns instantes.',
    en: 'Too many requests in a row. Wait a moment and try again.',
    es: 'Demasiados intentos seguidos. Espera un momento e inténtalo de nuevo.',
  },
  QUOTA_EXCEEDED: {
    'pt-BR': 'O limite do seu plano foi atingido.',
    en: "Your plan's limit has been reached.",
    es: 'Se alcanzó el límite de tu plan.',
  },
  STORAGE_QUOTA_EXCEEDED: {
    'pt-BR': 'O espaço de armazenamento do seu plano acabou.',
    en: "Your plan's storage is full.",
    es: 'Se agotó el almacenamiento de tu plan.',
  },
  BOARD_QUOTA_EXCEEDED: {
    'pt-BR': 'O limite de quadros do seu plano foi atingido.',
    en: "Your plan's board limit has been reached.",
    es: 'Se alcanzó el límite de tableros de tu plan.',
  },
  BOARD_LIBRARY_INVALID: {
    'pt-BR': 'Esta biblioteca de quadro não é válida.',
    en: 'This board library is not valid.',
    es: 'Esta biblioteca de tablero no es válida.',
  },
  BOARD_LIBRARY_INCOMPATIBLE: {
    'pt-BR': 'Esta biblioteca não é compatível com a versão do quadro.',
    en: 'This library is not compatible with the board version.',
    es: 'Esta biblioteca no es compatible con la versión del tablero.',
  },
  BOARD_LIBRARY_NOT_FOUND: {
    'pt-BR': 'Biblioteca de quadro não encontrada.',
    en: 'Board library not found.',
    es: 'No se encontró la biblioteca de tablero.',
  },
  BOARD_LIBRARY_YANKED: {
    'pt-BR': 'Esta versão da biblioteca foi retirada.',
    en: 'This library version was withdrawn.',
    es: 'Esta versión de la biblioteca fue retirada.',
  },
  BOARD_LIBRARY_LIMIT: {
    'pt-BR': 'O limite de bibliotecas foi atingido.',
    en: 'The library limit has been reached.',
    es: 'Se alcanzó el límite de bibliotecas.',
  },
  BOARD_LIBRARY_PRIVATE_LIMIT: {
    'pt-BR': 'O limite de bibliotecas privadas foi atingido.',
    en: 'The private library limit has been reached.',
    es: 'Se alcanzó el límite de bibliotecas privadas.',
  },
  PUBLICATION_PLAN_REQUIRED: {
    'pt-BR': 'Publicar exige um plano que inclua publicação.',
    en: 'Publishing requires a plan that includes it.',
    es: 'Publicar requiere un plan que incluya publicación.',
  },
  PUBLICATION_LIMIT: {
    'pt-BR': 'O limite de publicações do seu plano foi atingido.',
    en: "Your plan's publication limit has been reached.",
    es: 'Se alcanzó el límite de publicaciones de tu plan.',
  },
  INVITE_NOT_FOUND: {
    'pt-BR': 'Convite não encontrado.',
    en: 'Invitation not found.',
    es: 'No se encontró la invitación.',
  },
  INVITE_EXPIRED: {
    'pt-BR': 'Este convite expirou.',
    en: 'This invitation has expired.',
    es: 'Esta invitación expiró.',
  },
  INVITE_ALREADY_USED: {
    'pt-BR': 'Este convite já foi usado.',
    en: 'This invitation has already been used.',
    es: 'Esta invitación ya se usó.',
  },
  ASSET_NOT_FOUND: {
    'pt-BR': 'Arquivo não encontrado.',
    en: 'File not found.',
    es: 'No se encontró el archivo.',
  },
  ASSET_EXPIRED: {
    'pt-BR': 'O link deste arquivo expirou.',
    en: 'This file link has expired.',
    es: 'El enlace de este archivo expiró.',
  },
  MCP_CONNECTION_NOT_FOUND: {
    'pt-BR': 'Conexão não encontrada.',
    en: 'Connection not found.',
    es: 'No se encontró la conexión.',
  },
  MCP_CONNECTION_STATE: {
    'pt-BR': 'A conexão não está em um estado que permita esta ação.',
    en: 'The connection is not in a state that allows this action.',
    es: 'La conexión no está en un estado que permita esta acción.',
  },
  MCP_INVALID_TARGET: {
    'pt-BR': 'O destino escolhido para a conexão não é válido.',
    en: 'The chosen connection target is not valid.',
    es: 'El destino elegido para la conexión no es válido.',
  },
  MCP_PROPOSAL_NOT_FOUND: {
    'pt-BR': 'Proposta não encontrada.',
    en: 'Proposal not found.',
    es: 'No se encontró la propuesta.',
  },
  MCP_PROPOSAL_STATE: {
    'pt-BR': 'Esta proposta já foi tratada.',
    en: 'This proposal has already been handled.',
    es: 'Esta propuesta ya se atendió.',
  },
  MCP_PROPOSAL_CONFLICT: {
    'pt-BR': 'A proposta entra em conflito com alterações recentes.',
    en: 'The proposal conflicts with recent changes.',
    es: 'La propuesta entra en conflicto con cambios recientes.',
  },
  MCP_PROPOSAL_EXPIRED: {
    'pt-BR': 'Esta proposta expirou.',
    en: 'This proposal has expired.',
    es: 'Esta propuesta expiró.',
  },
  MCP_PROPOSAL_DISABLED: {
    'pt-BR': 'Propostas estão desativadas neste espaço.',
    en: 'Proposals are turned off in this space.',
    es: 'Las propuestas están desactivadas en este espacio.',
  },
  MCP_PROPOSAL_SCOPE: {
    'pt-BR': 'A proposta está fora do escopo permitido.',
    en: 'The proposal is outside the allowed scope.',
    es: 'La propuesta está fuera del alcance permitido.',
  },
  COLLECTION_SCHEMA_CONFLICT: {
    'pt-BR': 'Os campos da coleção foram alterados em outra sessão. Recarregue.',
    en: "The collection's fields were changed in another session. Reload.",
    es: 'Los campos de la colección se cambiaron en otra sesión. Recarga.',
  },
  COLLECTION_VIEW_INVALID: {
    'pt-BR': 'Esta visualização da coleção não é válida.',
    en: 'This collection view is not valid.',
    es: 'Esta vista de la colección no es válida.',
  },
  COLLECTION_EVENTS_EXPIRED: {
    'pt-BR': 'O histórico de alterações expirou. Recarregue a coleção.',
    en: 'The change history expired. Reload the collection.',
    es: 'El historial de cambios expiró. Recarga la colección.',
  },
  STALE_CURSOR: {
    'pt-BR': 'A lista mudou enquanto era carregada. Recarregue.',
    en: 'The list changed while loading. Reload it.',
    es: 'La lista cambió mientras se cargaba. Recárgala.',
  },
  IDEMPOTENCY_CONFLICT: {
    'pt-BR': 'Esta operação já foi enviada com outros dados.',
    en: 'This operation was already sent with different data.',
    es: 'Esta operación ya se envió con otros datos.',
  },
  INTERNAL: {
    'pt-BR': 'Ocorreu um erro interno. Tente novamente em instantes.',
    en: 'An internal error occurred. Please try again shortly.',
    es: 'Ocurrió un error interno. Inténtalo de nuevo en unos instantes.',
  },
} satisfies Record<string, Record<Language, string>>;

export type ErrorCode = keyof typeof ERROR_CODE_TEXTS;
