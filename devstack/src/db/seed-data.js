// The accounts and workspaces every fresh database starts with. Only users with a
// password can sign in; the others exist as workspace members.
export const SEED_PASSWORD = 'tovira123';

export const USERS = [
  { id: 'user-ana', email: 'ana@tovira.test', name: 'Ana Souza', canSignIn: true },
  { id: 'user-bruno', email: 'bruno@tovira.test', name: 'Bruno Lima', canSignIn: true },
  { id: 'user-carla', email: 'carla@tovira.test', name: 'Carla Mendes', canSignIn: false },
  { id: 'user-diego', email: 'diego@tovira.test', name: 'Diego Rocha', canSignIn: false },
];

export const WORKSPACES = [
  {
    id: 'ws-produto',
    name: 'Produto Tovira',
    members: [
      ['user-ana', 'owner', 'active'],
      ['user-bruno', 'editor', 'active'],
      ['user-carla', 'editor', 'active'],
      ['user-diego', 'viewer', 'invited'],
    ],
  },
  { id: 'ws-pessoal', name: 'Pessoal da Ana', members: [['user-ana', 'owner', 'active']] },
  {
    id: 'ws-diretoria',
    name: 'Diretoria',
    members: [
      ['user-bruno', 'owner', 'active'],
      ['user-ana', 'viewer', 'active'],
    ],
  },
  { id: 'ws-vendas', name: 'Vendas', members: [['user-bruno', 'owner', 'active']] },
];

// [id, kind, title, icon, parentId, createdBy, daysAgo, text, deleted]
const produto = [
  ['doc-roteiro', 'page', 'Roteiro 2025', '🗺️', null, 'user-ana', 2,
    'Metas do produto para o ano.\nPrioridade: sincronização e notas adesivas.'],
  ['doc-planejamento', 'page', 'Reunião de planejamento', null, 'doc-roteiro', 'user-bruno', 5,
    'Participantes: Ana, Bruno, Carla.\nEsta nota resume as decisões da reunião.'],
  ['doc-lancamento', 'board', 'Quadro de lançamento', '📋', 'doc-roteiro', 'user-ana', 12,
    'A fazer: revisar textos. Fazendo: instalador. Feito: nota de versão.'],
  ['doc-backlog', 'collection', 'Backlog de ideias', '💡', null, 'user-carla', 40,
    'Ideias priorizadas por impacto; cada linha tem uma nota de contexto.'],
  ['doc-pesquisa', 'page', 'Pesquisa com usuários', null, 'doc-backlog', 'user-carla', 75,
    'Entrevistas com dez pessoas.\nQuase todas pediram atalhos de teclado.'],
  ['doc-caderno', 'page', 'Caderno de campo', '📓', null, 'user-ana', 1,
    'Registros curtos do dia a dia da equipe.'],
  ['doc-rascunho', 'page', 'Rascunho antigo', null, null, 'user-ana', 200,
    'Texto que foi para a lixeira.', true],
];

for (let i = 1; i <= 24; i += 1) {
  const n = String(i).padStart(2, '0');
  const author = ['user-ana', 'user-bruno', 'user-carla'][i % 3];
  produto.push([`doc-nota-${n}`, 'page', `Nota de campo ${n}`, null, 'doc-caderno', author, i * 4,
    `Observação ${n} registrada durante o trabalho de campo.\nPróximo passo combinado com a equipe.`]);
}

const pessoal = [
  ['doc-lista', 'page', 'Lista de compras', '🛒', null, 'user-ana', 3, 'Café\nPão\nFrutas'],
  ['doc-leituras', 'collection', 'Leituras', '📚', null, 'user-ana', 20, 'Livros lidos e anotações.'],
  ['doc-viagem', 'page', 'Viagem de férias', '✈️', 'doc-leituras', 'user-ana', 30, 'Roteiro de dez dias.'],
  ['doc-habitos', 'board', 'Hábitos', null, null, 'user-ana', 8, 'Exercício, leitura, nota de gratidão.'],
];

const diretoria = [
  ['doc-metas', 'page', 'Metas trimestrais', '🎯', null, 'user-bruno', 6, 'Crescer a base de clientes.\nReduzir o tempo de resposta.'],
  ['doc-conselho', 'page', 'Nota do conselho', null, 'doc-metas', 'user-bruno', 9, 'Aprovado o orçamento do semestre.'],
  ['doc-riscos', 'board', 'Riscos', '⚠️', null, 'user-bruno', 15, 'Dependência de fornecedores.'],
];

const vendas = [
  ['doc-funil', 'page', 'Funil de vendas', '📈', null, 'user-bruno', 4, 'Leads, propostas e fechamentos.'],
];

export const DOCUMENTS = {
  'ws-produto': produto,
  'ws-pessoal': pessoal,
  'ws-diretoria': diretoria,
  'ws-vendas': vendas,
};
