// Accessibility checks with axe-core, injected into a page from outside its content policy.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const source = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** The serious and critical violations within `selector`, as "rule: target" lines. */
export async function seriousViolations(page, selector = 'body') {
  await page.evaluate(source);
  const violations = await page.evaluate(
    (context) => window.axe.run(context, { resultTypes: ['violations'] }).then((r) => r.violations),
    selector,
  );
  return violations
    .filter(({ impact }) => impact === 'serious' || impact === 'critical')
    .flatMap(({ id, nodes }) => nodes.map((node) => `${id}: ${node.target.join(' ')}`));
}
