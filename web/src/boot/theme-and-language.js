(function () {
  try {
    var root = document.documentElement;
    var theme = localStorage.getItem('tovira-theme');
    var dark =
      theme === 'dark' ||
      ((theme === null || theme === 'system') &&
        window.matchMedia('(prefers-color-scheme: dark)').matches);
    root.classList.toggle('dark', dark);
    var lang = localStorage.getItem('tovira-locale');
    if (lang !== 'pt-BR' && lang !== 'en' && lang !== 'es') {
      lang = null;
      var nav = window.navigator;
      var wanted = nav.languages && nav.languages.length ? nav.languages : [nav.language];
      for (var i = 0; i < wanted.length && !lang; i++) {
        var tag = String(wanted[i] || '').toLowerCase();
        if (tag === 'pt' || tag.indexOf('pt-') === 0) lang = 'pt-BR';
        else if (tag === 'en' || tag.indexOf('en-') === 0) lang = 'en';
        else if (tag === 'es' || tag.indexOf('es-') === 0) lang = 'es';
      }
    }
    if (lang) root.lang = lang;
  } catch (e) {}
})();
