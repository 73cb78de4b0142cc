/** The simulated payment provider's page: the order, a Pay and a Cancel button. */

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (ch) => ({ "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" })[ch]!);
}

export interface PayPageInput {
  paymentId: string;
  planName: string;
  months: number;
  amountRub: number;
  creditsUsed: number;
  email: string;
  status: string;
}

export function payPageHtml(input: PayPageInput): string {
  const id = encodeURIComponent(input.paymentId);
  const amount = new Intl.NumberFormat("ru-RU").format(input.amountRub);
  const open = input.status === "pending";
  const buttons = open
    ? `<form method="post" action="/dev/pay/${id}/pay"><button class="pay" type="submit">Оплатить · Pay ${amount} ₽</button></form>
       <form method="post" action="/dev/pay/${id}/cancel"><button class="cancel" type="submit">Отмена · Cancel</button></form>`
    : `<p>Платёж уже обработан · This payment is already ${escapeHtml(input.status)}.</p><p><a href="/payment/result">→ /payment/result</a></p>`;
  return `<!doctype html>
<html lang="ru"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<title>Оплата · QUORIX (test payment)</title>
<style>
body{font-family:system-ui,sans-serif;background:#0B0E16;color:#E5E9F0;display:grid;place-items:center;min-height:100vh;margin:0}
main{background:#141824;border:1px solid #2A3140;border-radius:14px;padding:28px 32px;max-width:420px;width:100%}
h1{font-size:20px;margin:0 0 4px}.muted{color:#8A93A6;font-size:13px}dl{display:grid;grid-template-columns:auto 1fr;gap:6px 16px}
dt{color:#8A93A6}button{width:100%;padding:12px;border-radius:10px;border:0;font-size:15px;margin-top:10px;cursor:pointer}
.pay{background:#2DD4BF;color:#0B0E16;font-weight:600}.cancel{background:transparent;color:#E5E9F0;border:1px solid #2A3140}
</style></head>
<body><main>
<h1>Тестовая оплата · Test payment</h1>
<p class="muted">Симуляция платёжной страницы справочного сервиса; деньги не списываются. Simulated provider page; no money moves.</p>
<dl>
<dt>Тариф · Plan</dt><dd>${escapeHtml(input.planName)}</dd>
<dt>Срок · Months</dt><dd>${input.months}</dd>
<dt>Бонусы · Credits</dt><dd>${input.creditsUsed} ₽</dd>
<dt>К оплате · Amount</dt><dd><b>${amount} ₽</b></dd>
<dt>Аккаунт · Account</dt><dd>${escapeHtml(input.email)}</dd>
</dl>
${buttons}
</main></body></html>`;
}
