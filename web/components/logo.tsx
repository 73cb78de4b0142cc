/** The product mark, drawn inline so that it shows at once and takes the page's colours. */
export function LogoMark(props: { size?: number }) {
  const size = props.size ?? 28;
  return (
    <svg class="logo-mark" width={size} height={size} viewBox="0 0 512 512" aria-hidden="true" focusable="false">
      <rect x="16" y="16" width="480" height="480" rx="112" fill="#0d1a2b" />
      <circle cx="248" cy="240" r="122" fill="none" stroke="#f97316" stroke-width="44" />
      <path d="M322 316 L392 388" stroke="#f97316" stroke-width="44" stroke-linecap="round" />
      <circle cx="248" cy="240" r="42" fill="#3b82f6" />
    </svg>
  );
}
