#!/usr/bin/env node
// Prints the token response of a sign-in: node devstack/scripts/get-token.js EMAIL PASSWORD [RESOURCE]
import { signIn } from '../lib/login-client.js';

const [email, password, resource] = process.argv.slice(2);
if (!email || !password) {
  console.error('usage: node devstack/scripts/get-token.js EMAIL PASSWORD [RESOURCE]');
  process.exit(2);
}
try {
  const tokens = await signIn({ email, password, ...(resource ? { resource } : {}) });
  console.log(JSON.stringify(tokens, null, 2));
} catch (err) {
  console.error(err.message);
  process.exit(1);
}
