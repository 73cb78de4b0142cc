import type { Area } from "../context.ts";
import { approvalsArea } from "./approvals.ts";
import { authArea } from "./auth.ts";
import { chatArea } from "./chat.ts";
import { devArea } from "./dev.ts";
import { eventsArea } from "./events.ts";
import { integrationsArea } from "./integrations.ts";
import { limitsArea } from "./limits.ts";
import { localJobsArea } from "./local-jobs.ts";
import { modelsArea } from "./models.ts";
import { projectsArea } from "./projects.ts";
import { seedArea } from "./seed.ts";
import { tasksArea } from "./tasks.ts";
import { agentsArea } from "./agents.ts";
import { downloadsArea } from "./downloads.ts";
import { filesArea } from "./files.ts";
import { knowledgeArea } from "./knowledge.ts";
import { landingFormsArea } from "./landing-forms.ts";
import { paymentsArea } from "./payments.ts";
import { projectMapArea } from "./project-map.ts";
import { referralsArea } from "./referrals.ts";
import { roadmapArea } from "./roadmap.ts";
import { snippetsArea } from "./snippets.ts";
import { terminalArea } from "./terminal.ts";
import { tokenAnalyticsArea } from "./token-analytics.ts";

/**
 * Every area of the service, in registration order. A new area is one file exporting an `Area`
 * (see ../context.ts) added to this list; its tables go into a new numbered migration.
 */
export const areas: Area[] = [
  authArea,
  projectsArea,
  tasksArea,
  eventsArea,
  chatArea,
  approvalsArea,
  localJobsArea,
  modelsArea,
  limitsArea,
  integrationsArea,
  filesArea,
  knowledgeArea,
  projectMapArea,
  terminalArea,
  paymentsArea,
  referralsArea,
  landingFormsArea,
  snippetsArea,
  roadmapArea,
  tokenAnalyticsArea,
  agentsArea,
  downloadsArea,
  devArea,
  seedArea,
];
