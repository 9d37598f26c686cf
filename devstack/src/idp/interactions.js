import express from 'express';
import { loginPage } from './login-page.js';

const form = express.urlencoded({ extended: false, limit: '16kb' });

// Login, automatic consent and cancel for the provider's interaction steps.
export function interactionRoutes(provider, accounts) {
  const router = express.Router();

  router.get('/interaction/:uid', async (req, res) => {
    const details = await provider.interactionDetails(req, res);
    if (details.prompt.name === 'login') {
      res.type('html').set('Cache-Control', 'no-store').send(loginPage({ uid: details.uid }));
      return;
    }
    await finishConsent(provider, req, res, details);
  });

  router.post('/interaction/:uid/login', form, async (req, res) => {
    const details = await provider.interactionDetails(req, res);
    if (details.prompt.name !== 'login') {
      res.status(400).type('text').send('Nothing to sign in to.');
      return;
    }
    const email = typeof req.body?.email === 'string' ? req.body.email : '';
    const password = typeof req.body?.password === 'string' ? req.body.password : '';
    const accountId = accounts.authenticate(email, password);
    if (!accountId) {
      res.status(401).type('html').set('Cache-Control', 'no-store')
        .send(loginPage({ uid: details.uid, email, error: 'E-mail ou senha incorretos.' }));
      return;
    }
    await provider.interactionFinished(req, res, { login: { accountId } }, { mergeWithLastSubmission: false });
  });

  router.get('/interaction/:uid/abort', async (req, res) => {
    await provider.interactionFinished(req, res, {
      error: 'access_denied',
      error_description: 'O usuário cancelou o login.',
    }, { mergeWithLastSubmission: false });
  });

  return router;
}

// Consent is never asked of the user; whatever the grant still lacks is granted here.
async function finishConsent(provider, req, res, details) {
  const { prompt: { details: missing }, params, session } = details;
  const grant = details.grantId
    ? await provider.Grant.find(details.grantId)
    : new provider.Grant({ accountId: session.accountId, clientId: params.client_id });
  if (missing.missingOIDCScope) grant.addOIDCScope(missing.missingOIDCScope.join(' '));
  if (missing.missingOIDCClaims) grant.addOIDCClaims(missing.missingOIDCClaims);
  for (const [indicator, scopes] of Object.entries(missing.missingResourceScopes ?? {})) {
    grant.addResourceScope(indicator, scopes.join(' '));
  }
  const grantId = await grant.save();
  await provider.interactionFinished(req, res, { consent: { grantId } }, { mergeWithLastSubmission: true });
}
