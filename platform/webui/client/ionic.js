// The Ionic components the controls are built from, defined before the
// runtime starts. They come from Ionic's custom-elements build as static
// imports, so the start page can name every module up front and the browser
// fetches them side by side, where Ionic's lazy loader would fetch each
// component only once its first element is on the page. A control that uses
// another Ionic component adds it here.
import { initialize } from './ionic/components/index.js';
import { defineCustomElement as defineAlert } from './ionic/components/ion-alert.js';
import { defineCustomElement as defineApp } from './ionic/components/ion-app.js';
import { defineCustomElement as defineButton } from './ionic/components/ion-button.js';
import { defineCustomElement as defineButtons } from './ionic/components/ion-buttons.js';
import { defineCustomElement as defineHeader } from './ionic/components/ion-header.js';
import { defineCustomElement as defineInput } from './ionic/components/ion-input.js';
import { defineCustomElement as defineTextarea } from './ionic/components/ion-textarea.js';
import { defineCustomElement as defineTitle } from './ionic/components/ion-title.js';
import { defineCustomElement as defineToolbar } from './ionic/components/ion-toolbar.js';

// Message texts are shown as text, never as HTML.
initialize({ innerHTMLTemplatesEnabled: false });
for (const define of [defineAlert, defineApp, defineButton, defineButtons, defineHeader, defineInput,
  defineTextarea, defineTitle, defineToolbar]) define();
