/** A plain page for routes whose screens are still being built. */
export function Placeholder(props: { name: string }) {
  return (
    <main class="placeholder">
      <h1>QUORIX</h1>
      <p>{props.name}</p>
    </main>
  );
}
