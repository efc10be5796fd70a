// Outside addresses the pages open in the user's browser.
export const DISCORD_VORNELLE = "https://discord.gg/vornelle";
export const PAGO_PAYPAL = "https://www.paypal.com/donate/?hosted_button_id=VORNELLEKESTRUN";
export const PAGO_GITHUB = "https://github.com/sponsors/vornelle";
export const POLITICA_PRIVACIDAD = "https://vornelle.com/kestrun/privacidad";
export const PAGINA_STORE = "https://apps.microsoft.com/detail/vornelle-kestrun";
