import express from 'express';
import { parse, preferencesBody } from '../schemas.js';

export function accountRoutes(store) {
  const router = express.Router();

  router.get('/account/preferences', (req, res) => {
    res.json({ locale: store.localeOf(req.userId) });
  });

  router.patch('/account/preferences', (req, res) => {
    const { locale } = parse(preferencesBody, req.body);
    store.setLocale(req.userId, locale);
    res.json({ locale: store.localeOf(req.userId) });
  });

  return router;
}
