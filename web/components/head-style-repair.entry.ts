// Built into the second inline script of every page's head, ahead of the style-sheet links.
import { installStyleRepair } from "./style-repair.ts";

installStyleRepair();
