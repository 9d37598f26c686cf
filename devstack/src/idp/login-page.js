function escape(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

// The provider's sign-in form; plain HTML so a test can post it without a browser.
export function loginPage({ uid, email = '', error = null }) {
  const alert = error ? `<p class="error" role="alert">${escape(error)}</p>` : '';
  return `<!doctype html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width">
<title>Entrar na Brivon</title>
<style>
body{margin:0;display:grid;place-items:center;min-height:100vh;background:#f6f3ec;color:#20201d;font:16px system-ui,sans-serif}
form{display:grid;gap:12px;width:320px;padding:32px;background:#fff;border-radius:12px;box-shadow:0 2px 12px #0002}
h1{font-size:20px;margin:0 0 8px}input{font:inherit;padding:8px;border:1px solid #bbb;border-radius:6px}
button{font:inherit;padding:10px;border:0;border-radius:6px;background:#20201d;color:#fff;cursor:pointer}
.error{color:#b42318;margin:0}.cancel{font-size:14px;color:#5c5a53;text-align:center}
</style>
</head>
<body>
<form method="post" action="/interaction/${escape(uid)}/login" autocomplete="off">
<h1>Entrar na Brivon</h1>
${alert}
<label for="email">E-mail</label>
<input id="email" name="email" type="email" required autofocus value="${escape(email)}">
<label for="password">Senha</label>
<input id="password" name="password" type="password" required>
<button type="submit">Entrar</button>
<a class="cancel" href="/interaction/${escape(uid)}/abort">Cancelar</a>
</form>
</body>
</html>`;
}
