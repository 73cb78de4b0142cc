/**
 * The layout of a legal document: title, edition line, numbered sections (paragraphs and
 * bulleted lists, an optional link) and the date of the last update. The texts themselves live
 * beside each page, one document per interface language.
 */
import { locale } from "../../lib/i18n/index.ts";
import { SitePage } from "../../components/site-page.tsx";
import "./legal.css";

/** A paragraph, or a bulleted list when it is an array. */
export type LegalEntry = string | readonly string[];

export interface LegalSection {
  heading: string;
  body: readonly LegalEntry[];
  link?: { href: string; label: string };
}

export interface LegalDocument {
  title: string;
  edition: string;
  sections: readonly LegalSection[];
  updated: string;
}

export function LegalDocumentView(props: { doc: LegalDocument }) {
  const { doc } = props;
  return (
    <article class="legal">
      <h1>{doc.title}</h1>
      <p class="legal-edition">{doc.edition}</p>
      {doc.sections.map((section, index) => (
        <section key={section.heading}>
          <h2>{`${index + 1}. ${section.heading}`}</h2>
          {section.body.map((entry, i) =>
            typeof entry === "string" ? (
              <p key={i}>{entry}</p>
            ) : (
              <ul key={i}>
                {entry.map((item) => (
                  <li key={item}>{item}</li>
                ))}
              </ul>
            ),
          )}
          {section.link ? (
            <p>
              <a href={section.link.href}>{section.link.label + " →"}</a>
            </p>
          ) : null}
        </section>
      ))}
      <p class="legal-updated">{doc.updated}</p>
    </article>
  );
}

/** A legal page: the document of the current interface language under the site header. */
export function LegalPage(props: { ru: LegalDocument; en: LegalDocument }) {
  return (
    <SitePage>
      <LegalDocumentView doc={locale.value === "en" ? props.en : props.ru} />
    </SitePage>
  );
}
