/** A bare text list of the messages, used only while the message renderer is not built in. */
import type { ChatMessage } from "./types.ts";

export function PlainList(props: { messages: readonly ChatMessage[]; busy: boolean; onApprove(m: ChatMessage): void; onReject(m: ChatMessage): void }) {
  return (
    <div class="chat-plain-list">
      {props.messages.map((m, i) => (
        <div key={i} class={"chat-plain-msg chat-plain-" + m.role + (m.streaming ? " chat-plain-streaming" : "")}>
          {m.reasoning && <pre class="chat-plain-reasoning">{m.reasoning}</pre>}
          {m.content && <pre>{m.content}</pre>}
          {m.toolItems?.map((item, j) => (
            <pre key={j} class="chat-plain-tool">{item.icon + " " + item.head}</pre>
          ))}
          {m.confirmCmd && (
            <div class="chat-plain-decision">
              <button type="button" disabled={props.busy} onClick={() => props.onApprove(m)}>✓</button>
              <button type="button" disabled={props.busy} onClick={() => props.onReject(m)}>✗</button>
            </div>
          )}
        </div>
      ))}
    </div>
  );
}
