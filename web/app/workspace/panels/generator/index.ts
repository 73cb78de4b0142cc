/**
 * The code generator dialog, loaded the first time the shell opens it (the chat's create
 * command). It reads `onClose` and `onGeneratorSaved`: when the service saved the files into a
 * new project it hands over the project folder and the first file with content (null when every
 * file is empty); the shell closes the dialog and opens the editor on that file. The dialog
 * starts with an empty form each time and forgets everything when it closes.
 */
export { GeneratorDialog, type GeneratorDialogProps } from "./generator-dialog.tsx";
